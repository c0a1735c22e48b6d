// The resolv.conf backend on real files, and the resolver setting.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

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

// A file with nothing of the client's is another program's (written after the client died):
// the servers recorded before it are not added to it, whether it names servers or not.
TEST_F(ResolvConfFile, AFileWithNothingOfTheClientsIsLeftAsItIs) {
    for (const QByteArray& text : {QByteArray("search lan.test\n"), QByteArray()}) {
        write(text);
        ASSERT_TRUE(backend->revert("eth0", {"10.53.0.1"}));
        EXPECT_EQ(read(), text);
    }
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

// The file was read as UTF-8, so a Latin-1 comment came back as U+FFFD
// ("47 ef bf bd 6e") after the first DNS write and its revert.
TEST_F(ResolvConfFile, LinesTheClientDoesNotManageComeBackByteForByte) {
    const QByteArray latin1 =
        "# G\xe9n\xe9r\xe9 par NetworkManager\n"
        "search ex\xe9mple.test\n"
        "nameserver 10.0.0.1\n"
        "options \xff\xfe rotate";  // and no line break at the end
    write(latin1);
    ASSERT_TRUE(backend->setServers("eth0", {"8.8.8.8"}));
    EXPECT_TRUE(read().startsWith("# G\xe9n\xe9r\xe9 par NetworkManager\n"));
    EXPECT_EQ(backend->automaticServers("eth0"), QStringList{"10.0.0.1"});
    ASSERT_TRUE(backend->revert("eth0", {}));
    EXPECT_EQ(read(), latin1);
}

// A kept copy of one of the client's own lines came back as an active
// server on revert.
TEST_F(ResolvConfFile, AKeptCopyOfTheClientsOwnLineIsDropped) {
    write(
        "#vemoipclient-kept# nameserver 10.0.0.2 # vemoipclient\n"
        "#vemoipclient-kept# nameserver 10.0.0.1\n"
        "nameserver 8.8.8.8 # vemoipclient\n");
    EXPECT_EQ(backend->automaticServers("eth0"), QStringList{"10.0.0.1"});
    EXPECT_EQ(backend->clientServers("eth0"), QStringList{"8.8.8.8"});
    ASSERT_TRUE(backend->revert("eth0", {}));
    EXPECT_EQ(read(), "nameserver 10.0.0.1\n");

    // Only the client's own kept copy: nothing of it comes back, the recorded servers do.
    write("#vemoipclient-kept# nameserver 10.0.0.2 # vemoipclient\n");
    EXPECT_TRUE(backend->automaticServers("eth0").isEmpty());
    ASSERT_TRUE(backend->revert("eth0", {"10.53.0.1"}));
    EXPECT_EQ(read(), "nameserver 10.53.0.1\n");

    // Found by the fuzz target: a line kept twice over came back still kept, so reverting again
    // changed the file again. It stands for the line behind both prefixes.
    write(
        "#vemoipclient-kept# #vemoipclient-kept# nameserver 10.0.0.3\n"
        "#vemoipclient-kept# #vemoipclient-kept# nameserver 10.0.0.4 # vemoipclient\n");
    EXPECT_EQ(backend->automaticServers("eth0"), QStringList{"10.0.0.3"});
    ASSERT_TRUE(backend->revert("eth0", {}));
    EXPECT_EQ(read(), "nameserver 10.0.0.3\n");
}

// Nameserver lines are read as glibc's resolver reads them: "nameserver" at the start
// of the line, then blanks or tabs, the address up to the next blank, tab or end, in inet_aton's
// forms; only the first three servers count.
TEST_F(ResolvConfFile, ServerLinesAreReadAsTheSystemResolverReadsThem) {
    write(
        "  nameserver 10.0.0.3\n"  // leading blanks: not a server line
        "nameserver\xe3\x80\x80"
        "10.0.0.4\n"                     // U+3000 is not a blank to the resolver
        "nameserver 10.0.0.5#x\n"        // "#" does not end the address
        "nameserver 10.0.0.6\r\n"        // nor does a carriage return
        "nameserver 10.1 # shorthand\n"  // inet_aton's form: 10.0.0.1
        "nameserver fe80::1%eth0\n"      // IPv6 with a scope: counts, not reported
        "nameserver\t\t10.0.0.7\tx\n"
        "nameserver 10.0.0.8\n");  // a fourth server: ignored
    EXPECT_EQ(backend->activeServers("any"), (QStringList{"10.0.0.1", "10.0.0.7"}));
    EXPECT_EQ(backend->automaticServers("any"), (QStringList{"10.0.0.1", "10.0.0.7"}));
}

// Lines the resolver does not take for server lines are not the client's either, even with its
// marker: they are left alone.
TEST_F(ResolvConfFile, OnlyRealServerLinesAreTheClients) {
    const QByteArray text = "  nameserver 1.1.1.1 # vemoipclient\nnameserver 10.0.0.1\n";
    write(text);
    EXPECT_TRUE(backend->clientServers("eth0").isEmpty());
    ASSERT_TRUE(backend->setServers("eth0", {"8.8.8.8"}));
    ASSERT_TRUE(backend->revert("eth0", {}));
    EXPECT_EQ(read(), text);
}

// Turns the event loop until `done`; false (the test fails) when it never is. The kernel has
// queued the watch's event before this runs, so a turn or two does it.
bool turnUntil(const std::function<bool()>& done) {
    QDeadlineTimer guard(60000);
    while (!done()) {
        if (guard.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Another program writing the file while the client's servers are in force: by a file renamed
// over it (a new inode) or written in place.
enum class OtherWrite { Rename, InPlace };

class ResolvConfWatch : public ResolvConfFile, public ::testing::WithParamInterface<OtherWrite> {
  protected:
    void otherWrites(const QByteArray& text) {
        if (GetParam() == OtherWrite::InPlace) return write(text);
        const QString fresh = dir.filePath("resolv.conf.dhcp-new");
        QFile f(fresh);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
        f.close();
        ASSERT_EQ(
            ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
    }
    bool clientsBack() { return read().contains("nameserver 8.8.8.8 # vemoipclient\n"); }
};

const QByteArray kOthersFile =
    "# renewed lease\n"
    "search lan.test\n"
    "nameserver 10.9.9.9\n"
    "options rotate\n";

TEST_P(ResolvConfWatch, AnotherProgramsFileIsTakenOverAndComesBackOnRevert) {
    write(kMixed);
    QList<QStringList> told;
    backend->setRewriteHandler([&](const QStringList& theirs) {
        told << theirs;
        return true;
    });
    EXPECT_FALSE(backend->watchingServers());
    ASSERT_TRUE(backend->setServers("tun0", {"8.8.8.8"}));
    EXPECT_TRUE(backend->watchingServers());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first rewrite" : "second rewrite");
        const QByteArray theirs = round == 0 ? kOthersFile : "nameserver 10.9.9.10\n";
        otherWrites(theirs);
        ASSERT_TRUE(turnUntil([&] { return clientsBack(); }))
            << "the client's servers never came back:\n"
            << read().toStdString();
        EXPECT_EQ(backend->activeServers("tun0"), QStringList{"8.8.8.8"});
        EXPECT_EQ(told.size(), round + 1);
        EXPECT_EQ(told.value(round), QStringList{round == 0 ? "10.9.9.9" : "10.9.9.10"});
    }
    // The client's own rewrite is not taken for another program's.
    QCoreApplication::processEvents();
    EXPECT_EQ(told.size(), 2);

    ASSERT_TRUE(backend->revert("tun0", {"10.53.0.1"}));
    EXPECT_EQ(read(), "nameserver 10.9.9.10\n") << "the latest file of the other program";
    EXPECT_FALSE(backend->watchingServers());
    otherWrites(kOthersFile);
    QCoreApplication::processEvents();
    EXPECT_EQ(read(), kOthersFile) << "not watched once the servers are taken back";
    EXPECT_EQ(told.size(), 2);
}

// A file without servers (the network manager's "none yet") must not get the servers recorded
// before it on revert, and a handler that cannot record the change leaves the file alone.
TEST_P(ResolvConfWatch, AFileWithoutServersStaysWithoutAndARefusedRecordLeavesTheFile) {
    write(kMixed);
    backend->setRewriteHandler([&](const QStringList& theirs) {
        EXPECT_TRUE(theirs.isEmpty()) << theirs.join(',').toStdString();
        return true;
    });
    ASSERT_TRUE(backend->setServers("tun0", {"8.8.8.8"}));
    otherWrites("search lan.test\n");
    ASSERT_TRUE(turnUntil([&] { return clientsBack(); })) << read().toStdString();
    ASSERT_TRUE(backend->revert("tun0", {"10.53.0.1"}));
    EXPECT_EQ(read(), "search lan.test\n");

    ASSERT_TRUE(backend->setServers("tun0", {"8.8.8.8"}));
    bool asked = false;
    backend->setRewriteHandler([&](const QStringList&) {
        asked = true;
        return false;
    });
    otherWrites("search lan.test\n");
    ASSERT_TRUE(turnUntil([&] { return asked; })) << "the handler was never asked";
    EXPECT_EQ(read(), "search lan.test\n");
}

INSTANTIATE_TEST_SUITE_P(Writes, ResolvConfWatch,
                         ::testing::Values(OtherWrite::Rename, OtherWrite::InPlace),
                         [](const auto& info) {
                             return info.param == OtherWrite::Rename ? "Rename" : "InPlace";
                         });

// The watch follows a link to another manager's file: the manager replacing its file behind the
// link is seen as well.
TEST(ResolvConfLinkWatch, AManagersFileReplacedBehindTheLinkIsTakenOver) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("run/manager"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("etc"));
    const QString managed = dir.filePath("run/manager/resolv.conf");
    const QString link = dir.filePath("etc/resolv.conf");
    const auto put = [](const QString& at, const QByteArray& text) {
        QFile f(at + ".new");
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return false;
        f.close();
        return ::rename(QFile::encodeName(at + ".new").constData(),
                        QFile::encodeName(at).constData()) == 0;
    };
    ASSERT_TRUE(put(managed, "nameserver 10.53.0.1\n"));
    ASSERT_TRUE(QFile::link(managed, link));
    auto backend = platform::chooseResolverBackend(link, [] { return false; });
    ASSERT_TRUE(backend->setServers("tun0", {"8.8.8.8"}));
    ASSERT_TRUE(backend->watchingServers());
    ASSERT_TRUE(put(managed, "nameserver 10.9.9.9\n"));
    ASSERT_TRUE(turnUntil([&] { return backend->activeServers("tun0") == QStringList{"8.8.8.8"}; }))
        << "the client's servers never came back";
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays a link";
    EXPECT_FALSE(backend->serversPerInterface()) << "one file for every interface";
    ASSERT_TRUE(backend->revert("tun0", {}));
    QFile f(managed);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "nameserver 10.9.9.9\n");
}

// The backend is the one the system uses, by what resolv.conf is.
class ResolverChoice : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString file(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QString link(const QString& target) {
        const QString path = dir.filePath("etc/resolv.conf");
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(QFile::link(target, path));
        return path;
    }
    std::unique_ptr<platform::ResolverBackend> choose(const QString& path, bool answers) {
        asked = false;
        return platform::chooseResolverBackend(path, [this, answers] {
            asked = true;
            return answers;
        });
    }

    QTemporaryDir dir;
    bool asked = false;
};

TEST_F(ResolverChoice, APlainFileIsWrittenEvenWhenResolvedAnswers) {
    const QString path = file("etc/resolv.conf", "nameserver 10.53.0.1\n");
    EXPECT_EQ(platform::resolvConfKind(path), platform::ResolvConfKind::PlainFile);
    auto backend = choose(path, true);
    EXPECT_EQ(backend->name(), "resolvconf:" + path);
    EXPECT_FALSE(asked) << "the bus does not matter for a file of its own";
    EXPECT_TRUE(backend->limitation().isEmpty());
}

TEST_F(ResolverChoice, ALinkToResolvedsStubGoesThroughResolved) {
    const QString stub = file("run/systemd/resolve/stub-resolv.conf", "nameserver 127.0.0.53\n");
    const QString path = link(stub);
    EXPECT_EQ(platform::resolvConfKind(path), platform::ResolvConfKind::ResolvedLink);
    auto backend = choose(path, true);
    EXPECT_EQ(backend->name(), "systemd-resolved");
    EXPECT_TRUE(backend->limitation().isEmpty());

    // resolved's file but resolved does not answer: nothing can take effect, and it is said.
    auto silent = choose(path, false);
    EXPECT_FALSE(silent->setServers("lo", {"8.8.8.8"}));
    EXPECT_FALSE(silent->revert("lo", {}));
    EXPECT_TRUE(silent->limitation().contains("does not answer"))
        << silent->limitation().toStdString();
    QFile f(stub);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "nameserver 127.0.0.53\n") << "the stub file is never written";
}

TEST_F(ResolverChoice, ACopyOfTheStubAndResolvedsUplinkFileAreResolveds) {
    const QString copy = file("copy/resolv.conf", "# stub\nnameserver 127.0.0.53\noptions edns0\n");
    EXPECT_EQ(platform::resolvConfKind(copy), platform::ResolvConfKind::ResolvedCopy);
    EXPECT_EQ(choose(copy, true)->name(), "systemd-resolved");
    const QString uplink = file("run/systemd/resolve/resolv.conf", "nameserver 10.53.0.1\n");
    EXPECT_EQ(platform::resolvConfKind(link(uplink)), platform::ResolvConfKind::ResolvedLink);
}

TEST_F(ResolverChoice, ALinkToAnotherManagersFileIsWrittenBehindTheLinkAndSaysSo) {
    const QString managed = file("run/NetworkManager/resolv.conf", "nameserver 10.53.0.1\n");
    const QString path = link(managed);
    EXPECT_EQ(platform::resolvConfKind(path), platform::ResolvConfKind::ManagedLink);
    auto backend = choose(path, true);
    EXPECT_EQ(backend->name(), "resolvconf:" + path);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(backend->limitation().contains(managed)) << backend->limitation().toStdString();
    ASSERT_TRUE(backend->setServers("eth0", {"8.8.8.8"}));
    EXPECT_EQ(backend->activeServers("eth0"), QStringList{"8.8.8.8"});
    ASSERT_TRUE(backend->revert("eth0", {}));
}

TEST_F(ResolverChoice, NoFileAsksTheBus) {
    const QString path = dir.filePath("etc/resolv.conf");
    EXPECT_EQ(platform::resolvConfKind(path), platform::ResolvConfKind::Missing);
    EXPECT_EQ(choose(path, false)->name(), "resolvconf:" + path);
    EXPECT_TRUE(asked);
    EXPECT_EQ(choose(path, true)->name(), "systemd-resolved");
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
