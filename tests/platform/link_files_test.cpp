// What the system tells about a running link: the interface in pppd's link pid file, and the
// interface's byte counters.
#include "platform/dialer/link_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/qt_print.h"

namespace vemo {
namespace {

struct PidTextCase {
    const char* what;
    QByteArray text;
    QString interfaceName;
};

class LinkPidText : public ::testing::TestWithParam<PidTextCase> {};

// The parser takes text, not a path, so these cases need no files; reading from disk is checked
// separately below.
TEST_P(LinkPidText, GivesTheInterfaceOfTheSecondLine) {
    EXPECT_EQ(platform::interfaceFromLinkPidText(GetParam().text), GetParam().interfaceName);
}

// In the last case 4096 digits come before the first newline, so the interface line lies beyond
// that many bytes and no name is expected, although the text does hold one.
INSTANTIATE_TEST_SUITE_P(
    Texts, LinkPidText,
    ::testing::Values(PidTextCase{"as pppd writes it", "4242\nppp0\n", "ppp0"},
                      PidTextCase{"without a final newline", "4242\nppp1", "ppp1"},
                      PidTextCase{"blanks around", "4242\n  tun7 \r\n", "tun7"},
                      PidTextCase{"only the pid yet", "4242\n", ""}, PidTextCase{"empty", "", ""},
                      PidTextCase{"lines after the interface", "1\nppp2\nextra\n", "ppp2"},
                      PidTextCase{"past the bytes read", QByteArray(4096, '1') + "\nppp3\n", ""}),
    [](const auto& info) {
        QString name = QString::fromLatin1(info.param.what);
        // Test names may hold only letters, digits and underscores, so a new case's description
        // must use nothing but letters, digits and spaces, and must be unique.
        name.replace(' ', '_');
        return name.toStdString();
    });

TEST(LinkPidFile, AMissingFileNamesNoInterface) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = platform::linkPidFilePath(dir.path(), "1215114233");
    EXPECT_EQ(path, dir.path() + "/ppp-1215114233.pid");
    EXPECT_EQ(platform::interfaceFromLinkPidFile(path), "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("77\nppp9\n");
    // Closing writes out the buffered text; without it the read below could still find an empty
    // file.
    file.close();
    EXPECT_EQ(platform::interfaceFromLinkPidFile(path), "ppp9");
}

TEST(InterfaceByteCounts, ReadsBothCountersOrNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Creates the folder when needed and replaces earlier content, so rx_bytes can be written
    // twice. It is true only when the whole value was accepted.
    const auto write = [&](const QString& name, const QByteArray& value) {
        QDir().mkpath(dir.filePath("ppp0/statistics"));
        QFile file(dir.filePath("ppp0/statistics/" + name));
        return file.open(QIODevice::WriteOnly) && file.write(value) == value.size();
    };
    EXPECT_FALSE(platform::interfaceByteCounts(dir.path(), "ppp0").has_value());
    ASSERT_TRUE(write("tx_bytes", "1500\n"));
    EXPECT_FALSE(platform::interfaceByteCounts(dir.path(), "ppp0").has_value())
        << "one counter alone";
    ASSERT_TRUE(write("rx_bytes", "not a number\n"));
    EXPECT_FALSE(platform::interfaceByteCounts(dir.path(), "ppp0").has_value());
    // The largest unsigned 64-bit value, 2^64 - 1, which a signed parse would reject.
    ASSERT_TRUE(write("rx_bytes", "18446744073709551615\n"));
    const auto counts = platform::interfaceByteCounts(dir.path(), "ppp0");
    ASSERT_TRUE(counts.has_value());
    // The two counters hold different values, so swapping tx_bytes and rx_bytes would be noticed.
    EXPECT_EQ(counts->sent, 1500u);
    EXPECT_EQ(counts->received, 18446744073709551615u);
}

}  // namespace
}  // namespace vemo
