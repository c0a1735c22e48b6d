/*
 * Checks how the client describes the machine and its user: a security identifier as text, the
 * operating system name, the computer name and the address of a host. The machine id, os-release
 * and registry hives are written to temporary folders. Host name and user id come from the running
 * machine, so the expected values are computed from the same sources instead of being literals.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/client_context.h"
#include "core/comm.h"
#include "platform/hostinfo/hostinfo.h"
#include "platform/registry/hive_registry.h"
#include "platform/registry/system_views.h"

namespace vemo {
namespace {

void writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    // A failed assertion leaves just this helper; the calling test runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

Sid makeSid(std::array<std::uint8_t, 6> authority, std::vector<std::uint32_t> subs) {
    Sid sid;
    sid.authority = authority;
    sid.subAuthorities = std::move(subs);
    return sid;
}

TEST(Sidtotext, FormatsAuthorityAndSubAuthorities) {
    // The six authority bytes are read most significant first: 12 34 56 78 gives 305419896. Once
    // either of the top two bytes is set, the authority is printed as twelve hex digits instead.
    const std::pair<Sid, QString> cases[] = {
        {makeSid({0, 0, 0, 0, 0, 5}, {21, 500}), "S-1-5-21-500"},
        {makeSid({0, 0, 0, 0, 0, 5}, {}), "S-1-5"},
        {makeSid({0, 0, 0x12, 0x34, 0x56, 0x78}, {4294967295u}), "S-1-305419896-4294967295"},
        {makeSid({0, 1, 0, 0, 0, 5}, {21}), "S-1-0x000100000005-21"},
        {makeSid({0xab, 0, 0, 0, 0, 0xcd}, {7, 8}), "S-1-0xab00000000cd-7-8"}};
    for (const auto& [sid, expected] : cases) {
        QString text;
        std::uint32_t size = 522;
        EXPECT_TRUE(sidToText(sid, &text, &size));
        EXPECT_EQ(text, expected);
    }
}

TEST(Sidtotext, TooSmallBufferReportsTheNeededSize) {
    const Sid sid = makeSid({0, 0, 0, 0, 0, 5}, {21, 1, 2, 3, 1000});
    QString text = "untouched";
    // One below the demanded 56 + 24 * 5 = 176. That figure is an upper estimate by part count,
    // not the length of the text, which here is 19 characters. The refused call stores it in size,
    // so the second call succeeds with the same variable.
    std::uint32_t size = 56 + 24 * 5 - 1;
    EXPECT_FALSE(sidToText(sid, &text, &size));
    EXPECT_EQ(size, 56u + 24u * 5u);
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(sidToText(sid, &text, &size));
    EXPECT_EQ(text, "S-1-5-21-1-2-3-1000");
}

TEST(Sidtotext, InvalidSidFails) {
    Sid sid = makeSid({0, 0, 0, 0, 0, 5}, {21});
    sid.valid = false;
    QString text;
    std::uint32_t size = 522;
    EXPECT_FALSE(sidToText(sid, &text, &size));
    // Sixteen parts exceed the fifteen a SID may hold. By the size rule they would ask for 56 + 24
    // * 16 = 440, under the 522 that size starts with.
    Sid tooMany = makeSid({0, 0, 0, 0, 0, 5}, std::vector<std::uint32_t>(16, 1));
    EXPECT_FALSE(sidToText(tooMany, &text, &size));
}

TEST(Getusersid, BuildsTheSidFromMachineIdAndUid) {
    QTemporaryDir dir;
    const QString path = dir.filePath("machine-id");
    // Three groups of eight hex digits become 10, 4294967295 and 305419896; the digits after them
    // are unused, and the user id forms the last part.
    writeFile(path, "0000000affffffff12345678abcdefabcdefabcd\n");
    EXPECT_EQ(getUserSid(path),
              QStringLiteral("S-1-5-21-10-4294967295-305419896-%1").arg(::getuid()));
    writeFile(path, "not-hex-at-all-not-hex-at-all-00\n");
    EXPECT_EQ(getUserSid(path), "");
    EXPECT_EQ(getUserSid(dir.filePath("absent")), "");
}

class Getosname : public ::testing::Test {
  protected:
    void SetUp() override {
        registry_ = std::make_unique<platform::HiveRegistry>(dir_.filePath("user.reg"),
                                                             dir_.filePath("machine.reg"));
    }
    QString suffix() const { return isWin64() ? " (64)" : " (32)"; }

    // Declared before the registry so that it is destroyed after it; the hive files live in this
    // folder.
    QTemporaryDir dir_;
    std::unique_ptr<platform::HiveRegistry> registry_;
};

TEST_F(Getosname, ReadsPrettyNameFromOsRelease) {
    const QString osRelease = dir_.filePath("os-release");
    writeFile(osRelease,
              "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 \\\"x\\\"\"\nID=debian\n");
    platform::installSystemViews(*registry_, osRelease);
    EXPECT_EQ(getOsName(registry_.get()), "Debian GNU/Linux 12 \"x\"" + suffix());
}

TEST_F(Getosname, MissingProductNameGivesSpaceAndSuffix) {
    const QString osRelease = dir_.filePath("os-release");
    // NAME is no substitute for PRETTY_NAME. A missing name counts as empty text, which leaves the
    // suffix with its leading space.
    writeFile(osRelease, "NAME=Debian\n");
    platform::installSystemViews(*registry_, osRelease);
    EXPECT_EQ(getOsName(registry_.get()), suffix());
    platform::installSystemViews(*registry_, dir_.filePath("no-such-file"));
    EXPECT_EQ(getOsName(registry_.get()), suffix());
}

TEST_F(Getosname, ProductNameOfAnotherTypeCountsAsMissing) {
    // Without the view the key is an ordinary hive key; a DWORD there raises inside the read.
    ASSERT_TRUE(registry_->openKey(platform::RegRoot::LocalMachine,
                                   QString::fromLatin1(platform::kProductNameKey), true));
    ASSERT_TRUE(registry_->writeValue(platform::RegRoot::LocalMachine,
                                      QString::fromLatin1(platform::kProductNameKey), "ProductName",
                                      platform::RegValue::number(7)));
    // The type error does not leave getOsName; the result is the same as for an absent value.
    EXPECT_EQ(getOsName(registry_.get()), suffix());
}

TEST(Getpcname, IsTheHostNameCutToFifteenCharacters) {
    const QString host = platform::hostName();
    ASSERT_FALSE(host.isEmpty());
    EXPECT_EQ(getPcName(), host.left(15));
}

TEST(Hosttoip, ResolvesLiteralsAndLocalNames) {
    EXPECT_EQ(hostToIp("192.0.2.44"), std::make_pair(true, QString("192.0.2.44")));
    EXPECT_EQ(hostToIp("localhost"), std::make_pair(true, QString("127.0.0.1")));
    const QString overlong(300, u'a');
    // On failure the name comes back unchanged beside false; 300 letters are more than a DNS name
    // may have.
    EXPECT_EQ(hostToIp(overlong), std::make_pair(false, overlong));
}

// The first IPv4 address /etc/hosts gives the name, as the resolver's files source reads it.
QString hostsFileAddress(const QString& name) {
    QFile hosts("/etc/hosts");
    if (!hosts.open(QIODevice::ReadOnly)) return {};
    static const QRegularExpression ipv4("\\A\\d{1,3}(\\.\\d{1,3}){3}\\z");
    for (const QString& line : QString::fromUtf8(hosts.readAll()).split('\n')) {
        const QStringList fields =
            line.section('#', 0, 0).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        if (fields.size() >= 2 && ipv4.match(fields[0]).hasMatch() && fields.mid(1).contains(name))
            return fields[0];
    }
    return {};
}

TEST(Hosttoip, EmptyNameResolvesTheLocalHost) {
    const QString expected = hostsFileAddress(platform::hostName());
    if (expected.isEmpty())
        GTEST_SKIP()
            << "the host name has no IPv4 line in /etc/hosts; resolving it would query DNS";
    const auto [ok, address] = hostToIp("");
    EXPECT_TRUE(ok);
    EXPECT_EQ(address, expected);
}

}  // namespace
}  // namespace vemo
