// The batch latency test through the real program without a display, against the demo service
// on loopback, whose lines are loopback addresses that answer real ICMP echo requests.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "cli_other_user.h"
#include "cli_process.h"

namespace vemo {
namespace {

using test::CliRun;

class CliLatencyTest : public test::CliTest {
  protected:
    void SetUp() override {
        CliTest::SetUp();
        startDemo();
        logInDemo();
    }

    // The program's own word when the machine lets it send no echo request.
    static bool cannotPing(const CliRun& result) {
        return result.err.contains(QLatin1String("Latency cannot be tested"));
    }

    // Name and address of each line of area, as `lines --json` lists them.
    std::vector<std::pair<QString, QString>> linesOf(const QString& area) {
        const CliRun listed = run({"--language", "en", "lines", "--json", "--area", area});
        EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        const QJsonArray areas =
            QJsonDocument::fromJson(listed.out.toUtf8()).object().value("areas").toArray();
        std::vector<std::pair<QString, QString>> lines;
        for (const QJsonValue& line : areas.first().toObject().value("lines").toArray())
            lines.emplace_back(line.toObject().value("name").toString(),
                               line.toObject().value("address").toString());
        return lines;
    }
};

struct AreaCase {
    QStringList areaArguments;  // none: the first area
    const char* area;
};

const AreaCase kAreas[] = {
    {{}, "East China Telecom"},
    {{"--area", "Overseas"}, "Overseas"},
};

// Every line of the area, in the list's order, with the milliseconds the tree would show.
TEST_F(CliLatencyTest, TextNamesEveryLineOfTheAreaWithItsMilliseconds) {
    if (HasFatalFailure()) return;
    for (const AreaCase& c : kAreas) {
        SCOPED_TRACE(c.area);
        const auto expected = linesOf(c.area);
        ASSERT_FALSE(expected.empty());
        const CliRun result = run(QStringList{"--language", "en", "test"} + c.areaArguments);
        if (cannotPing(result)) GTEST_SKIP() << "no ICMP socket here: " << result.err.toStdString();
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        // Standard error is no terminal here: no progress in it.
        EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
        QStringList rows = result.out.split('\n');
        ASSERT_EQ(rows.takeLast(), QString()) << "output does not end with a line end";
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(expected.size() + 1))
            << result.out.toStdString();
        EXPECT_EQ(rows.first(), QString::fromUtf8(c.area));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const QRegularExpression row("^  " + QRegularExpression::escape(expected[i].first) +
                                         "\t[0-9]+$");
            EXPECT_TRUE(row.match(rows.at(static_cast<qsizetype>(i + 1))).hasMatch())
                << rows.at(static_cast<qsizetype>(i + 1)).toStdString();
        }
    }
}

TEST_F(CliLatencyTest, JsonHasTheDocumentedShape) {
    if (HasFatalFailure()) return;
    const auto expected = linesOf("East China Telecom");
    const CliRun result = run({"--language", "en", "test", "--json"});
    if (cannotPing(result)) GTEST_SKIP() << "no ICMP socket here: " << result.err.toStdString();
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QJsonParseError error;
    const QJsonObject document = QJsonDocument::fromJson(result.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();
    EXPECT_EQ(document.value("area").toString(), "East China Telecom");
    const QJsonArray lines = document.value("lines").toArray();
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(expected.size())) << result.out.toStdString();
    QStringList measured;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject line = lines.at(i).toObject();
        SCOPED_TRACE(line.value("name").toString().toStdString());
        EXPECT_EQ(line.value("name").toString(), expected[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(line.value("address").toString(), expected[static_cast<std::size_t>(i)].second);
        EXPECT_EQ(line.value("state").toString(), "measured");
        EXPECT_TRUE(line.value("delayMs").isDouble());
        EXPECT_GE(line.value("delayMs").toInt(-1), 0);
        EXPECT_EQ(line.value("lost").toInt(-1), 0);
        if (line.value("state").toString() == "measured") measured << line.value("name").toString();
    }
    ASSERT_TRUE(document.value("fastest").isString()) << result.out.toStdString();
    EXPECT_TRUE(measured.contains(document.value("fastest").toString()))
        << result.out.toStdString();
}

// Whether a user of group gid may open ping sockets (net.ipv4.ping_group_range).
bool groupMayPing(gid_t gid) {
    QFile file(QStringLiteral("/proc/sys/net/ipv4/ping_group_range"));
    if (!file.open(QIODevice::ReadOnly)) return true;
    const QList<QByteArray> range = file.readAll().simplified().split(' ');
    return range.size() == 2 && range[0].toLongLong() <= gid && gid <= range[1].toLongLong();
}

// Without ping sockets for its group and without CAP_NET_RAW no echo request can leave: the
// command says so, lists every line unmeasured and exits 9, for a script to tell it from a
// pass whose lines did not answer.
TEST_F(CliLatencyTest, NoEchoRequestAtAllExitsNine) {
    if (HasFatalFailure()) return;
    const QString skip = test::otherUserSkipReason();
    if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
    if (groupMayPing(test::kNobody)) GTEST_SKIP() << "nobody's group may open ping sockets here";
    test::SharedCopies copies;
    const QString program = copies.add(test::cliBinary());
    ASSERT_FALSE(program.isEmpty()) << copies.error().toStdString();
    ASSERT_TRUE(test::handToUser(dir.path(), test::kNobody));
    QProcess nobody;
    nobody.setProcessEnvironment(env);
    nobody.start(QStringLiteral("setpriv"),
                 test::asNobody(program, {"--language", "en", "test", "--json"}));
    ASSERT_TRUE(nobody.waitForFinished(90000)) << "the test did not end";
    const QString out = QString::fromUtf8(nobody.readAllStandardOutput());
    const QString err = QString::fromUtf8(nobody.readAllStandardError());
    EXPECT_EQ(nobody.exitCode(), 9) << err.toStdString();
    EXPECT_TRUE(cannotPing({nobody.exitCode(), out, err})) << err.toStdString();
    const QJsonArray lines =
        QJsonDocument::fromJson(out.toUtf8()).object().value("lines").toArray();
    ASSERT_FALSE(lines.isEmpty()) << out.toStdString();
    for (const QJsonValue& line : lines)
        EXPECT_TRUE(line.toObject().value("delayMs").isNull()) << out.toStdString();
}

}  // namespace
}  // namespace vemo
