// The resolv.conf backend on real files, and the resolver setting.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/resolver/resolver.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

class ResolvConfFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("resolv.conf");
        backend = platform::makeResolvConfBackend(path);
    }
    void write(const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray read() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<platform::ResolverBackend> backend;
};

const QByteArray kMixed =
    "; a comment\n"
    "nameserver 10.53.0.1\n"
    "nameserver fd00::53\n"
    "nameserverx 10.9.9.9\n"
    "search example.test\n"
    "nameserver\t10.53.0.2   # trailing words\n";

TEST_F(ResolvConfFile, ServersOfTheFileAreReadAsIpv4Only) {
    write(kMixed);
    EXPECT_EQ(backend->activeServers("any"), (QStringList{"10.53.0.1", "10.53.0.2"}));
    EXPECT_EQ(backend->automaticServers("any"), (QStringList{"10.53.0.1", "10.53.0.2"}));
    EXPECT_TRUE(backend->clientServers("any").isEmpty());
}

TEST_F(ResolvConfFile, SetKeepsEveryOtherLineAndRevertGivesTheFileBack) {
    write(kMixed);
    ASSERT_TRUE(chmod(QFile::encodeName(path).constData(), 0644) == 0);
    ASSERT_TRUE(backend->setServers("eth0", {"8.8.8.8", "8.8.4.4"}));
    EXPECT_EQ(read(),
              "; a comment\n"
              "nameserver 8.8.8.8 # vemoipclient\n"
              "nameserver 8.8.4.4 # vemoipclient\n"
              "#vemoipclient-kept# nameserver 10.53.0.1\n"
              "#vemoipclient-kept# nameserver fd00::53\n"
              "nameserverx 10.9.9.9\n"
              "search example.test\n"
              "#vemoipclient-kept# nameserver\t10.53.0.2   # trailing words\n");
    EXPECT_EQ(backend->activeServers("eth0"), (QStringList{"8.8.8.8", "8.8.4.4"}));
    EXPECT_EQ(backend->clientServers("eth0"), (QStringList{"8.8.8.8", "8.8.4.4"}));
    EXPECT_EQ(backend->automaticServers("eth0"), (QStringList{"10.53.0.1", "10.53.0.2"}));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // A second list (the tunnel's adapter) replaces the first, the originals stay kept once.
    ASSERT_TRUE(backend->setServers("tun0", {"9.9.9.9"}));
    EXPECT_EQ(backend->activeServers("eth0"), QStringList{"9.9.9.9"});
    EXPECT_EQ(backend->automaticServers("eth0"), (QStringList{"10.53.0.1", "10.53.0.2"}));

    ASSERT_TRUE(backend->revert("eth0", {}));
    EXPECT_EQ(read(), kMixed);
    ASSERT_TRUE(backend->revert("eth0", {}));
    EXPECT_EQ(read(), kMixed) << "reverting twice changes nothing";
}

TEST_F(ResolvConfFile, RevertFallsBackToTheRecordedServersWhenTheFileLostThem) {
    write("search example.test\nnameserver 8.8.8.8 # vemoipclient\n");
    ASSERT_TRUE(backend->revert("eth0", {"10.53.0.1", "10.53.0.2"}));
    EXPECT_EQ(read(), "search example.test\nnameserver 10.53.0.1\nnameserver 10.53.0.2\n");
}

TEST_F(ResolvConfFile, RefusesWhatIsNotAnAddressList) {
    write(kMixed);
    const QStringList bad[] = {
        {}, {"8.8.8.8\noptions rotate"}, {"dns.example"}, {"1.2.3"}, {"8.8.8.8 9.9.9.9"}};
    for (const auto& servers : bad) EXPECT_FALSE(backend->setServers("eth0", servers));
    EXPECT_EQ(read(), kMixed);
}

TEST_F(ResolvConfFile, ASymlinkedFileIsRewrittenBehindItsLink) {
    const QString target = dir.filePath("managed.conf");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("nameserver 10.53.0.1\n");
    }
    ASSERT_TRUE(QFile::link(target, path));
    ASSERT_TRUE(backend->setServers("eth0", {"8.8.8.8"}));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(),
              "nameserver 8.8.8.8 # vemoipclient\n#vemoipclient-kept# nameserver 10.53.0.1\n");
}

TEST_F(ResolvConfFile, NoFileStaysNoFileOnRevert) {
    ASSERT_TRUE(backend->revert("eth0", {}));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(backend->activeServers("eth0").isEmpty());
}

TEST(ResolverSetting, ChoosesTheBackendTheSettingNames) {
    QString error;
    auto file = platform::makeResolverBackend("resolvconf:/tmp/x/resolv.conf", &error);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name(), "resolvconf:/tmp/x/resolv.conf");
    auto resolved = platform::makeResolverBackend("systemd-resolved", &error);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->name(), "systemd-resolved");
    for (const char* bad : {"resolvconf:", "resolved", "nsswitch:/etc/x"}) {
        error.clear();
        EXPECT_FALSE(platform::makeResolverBackend(bad, &error)) << bad;
        EXPECT_TRUE(error.contains(bad)) << error.toStdString();
    }
}

}  // namespace
}  // namespace vemo
