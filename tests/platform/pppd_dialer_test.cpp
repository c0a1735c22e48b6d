// The pppd dialer with the stand-in pppd (real processes, TUN links in a namespace of the
// test's own) and with the real pppd on kernels without PPP.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "platform/dialer/dial_record.h"
#include "platform/dialer/dialer.h"
#include "support/netns_fixture.h"
#include "support/qt_print.h"
#include "support/stand_in_pppd.h"

namespace vemo {
namespace {

using platform::RasCode;

bool dialing(quint32 state) {
    return state < RasCode::kFirstError;
}
bool settled(quint32 state) {
    return !dialing(state);
}
bool ended(quint32 state) {
    return settled(state) && state != RasCode::kConnected;
}

// Generous, so that a loaded machine passes; a wait that fails still ends, with a failure
// message, well inside the test's time limit (120 s).
constexpr int kWaitMs = 30000;

// Serves events until done() holds; false when it did not within kWaitMs.
bool waitUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(kWaitMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The dial's status once done(state) holds; a failure that names the state the dial stayed in
// when that does not come within kWaitMs.
platform::ConnectionStatus waitForState(platform::Dialer& dialer, quint32 handle,
                                        const std::function<bool(quint32)>& done) {
    const platform::ConnectionStatus status = test::waitForDialState(dialer, handle, done, kWaitMs);
    if (!done(status.state))
        ADD_FAILURE() << "the dial did not get there within " << kWaitMs << " ms; it stayed at "
                      << status.state << " (" << status.stateText.toStdString() << ")";
    return status;
}

// The dial journal as the dialer sees it: every record with what was on disk when it came.
class RecordingJournal : public platform::DialJournal {
  public:
    struct Write {
        QString id;
        platform::DialRecord record;
        QStringList filesThen;  // the record's files that existed when it was written
    };
    QString recordDial(const QString& id, const platform::DialRecord& record) override {
        if (refuse) return {};
        Write write{id.isEmpty() ? QString("d%1").arg(++count) : id, record, {}};
        const QStringList paths = record.runtimeFiles + QStringList{record.entryFile};
        for (const QString& path : paths)
            if (!path.isEmpty() && QFile::exists(path)) write.filesThen << path;
        writes.push_back(write);
        live.insert(write.id);
        return write.id;
    }
    void forgetDial(const QString& id) override { live.remove(id); }
    void restoreReplacedDefaultRoutes(const QString& id) override { restored << id; }

    bool refuse = false;
    int count = 0;
    std::vector<Write> writes;
    QSet<QString> live;
    QStringList restored;
};

// Sends a datagram to a notify socket from this process.
bool sendReady(const QString& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, path.constData(),
                std::min<size_t>(path.size(), sizeof address.sun_path - 1));
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const bool sent = sendto(fd, "READY=1\n", 8, 0, reinterpret_cast<const sockaddr*>(&address),
                             sizeof address) == 8;
    close(fd);
    return sent;
}

QStringList notifySockets(const platform::DialerSettings& settings) {
    QStringList paths;
    for (const QString& name :
         QDir(settings.runtimeFolder).entryList({"notify-*.sock"}, QDir::System | QDir::Files))
        paths << settings.runtimeFolder + "/" + name;
    return paths;
}

platform::EntryProperties pptpEntry(const QString& server = "vpn1.example.test") {
    platform::EntryProperties p = platform::defaultEntryProperties();
    p.serverAddress = server;
    p.encryption = platform::EncryptionType::Require128Bit;
    p.requireEncryptedPassword = true;
    p.allowMsChap2 = true;
    return p;
}

class PppdDialerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings = test::standInDialerSettings(dir.path());
        dialer = platform::makeDialer(settings);
    }
    // The dialer ends its dials' children and reports on them into the journal and events:
    // it goes first, also when a failed assertion left a dial running.
    void TearDown() override { dialer.reset(); }
    // A new dialer that records its dials in journal.
    void recordInJournal() {
        settings.journal = &journal;
        dialer = platform::makeDialer(settings);
    }
    // Writes the entry with credentials and dials it.
    quint32 dialEntry(const QString& name,
                      const platform::DialCredentials& credentials = {"user1", "secret1"}) {
        EXPECT_EQ(dialer->writeEntry(name, pptpEntry()), 0u);
        EXPECT_EQ(dialer->writeDialCredentials(name, credentials), 0u);
        quint32 handle = 0;
        EXPECT_EQ(dialer->dial(name, &handle), 0u);
        EXPECT_NE(handle, 0u);
        return handle;
    }
    // Every state the dialer reports from now on.
    void recordEvents() {
        QObject::connect(
            dialer.get(), &platform::Dialer::statusChanged,
            [this](const platform::ConnectionStatus& s) { events.push_back(s.state); });
    }
    QStringList reportWords() const {
        QFile file(dir.filePath("report"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    platform::DialerSettings settings;
    RecordingJournal journal;
    std::vector<quint32> events;
    // Last, so that it is gone before what it writes into.
    std::unique_ptr<platform::Dialer> dialer;
};

TEST_F(PppdDialerTest, TheEntryIsAPrivateFileAndItsNameIsTakenUntilDeleted) {
    EXPECT_EQ(dialer->validateEntryName("1215114233"), 0u);
    ASSERT_EQ(dialer->writeEntry("1215114233", pptpEntry()), 0u);
    const QString path = settings.phonebookFolder + "/1215114233";
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(dialer->validateEntryName("1215114233"), 183u);
    EXPECT_EQ(dialer->checkDialCredentials("1215114233"), 623u) << "no credentials yet";
    ASSERT_EQ(dialer->writeDialCredentials("1215114233", {"u", "p"}), 0u);
    EXPECT_EQ(dialer->checkDialCredentials("1215114233"), 0u);
    EXPECT_EQ(dialer->deleteEntry("1215114233"), 0u);
    EXPECT_EQ(dialer->deleteEntry("1215114233"), 623u);
    EXPECT_EQ(dialer->validateEntryName("1215114233"), 0u);
    EXPECT_EQ(dialer->validateEntryName("../etc"), 123u);
}

// An entry holds the dial's password: it lives on the runtime tmpfs, in a folder of the
// dialer's own that it makes where none is yet (as at the first dial after a boot), and
// neither the folder nor the entry is anyone else's to read, whatever the umask.
TEST_F(PppdDialerTest, EntriesAndCredentialsArePrivateAndGoneAtReboot) {
    const platform::DialerSettings defaults;
    EXPECT_TRUE(defaults.phonebookFolder.startsWith("/run/"))
        << defaults.phonebookFolder.toStdString();

    settings.phonebookFolder = dir.filePath("fresh-run/vemoipclient/phonebook");
    dialer = platform::makeDialer(settings);
    const mode_t umaskBefore = ::umask(0);
    const quint32 written = dialer->writeEntry("1215114233", pptpEntry());
    const quint32 credentialsWritten = dialer->writeDialCredentials("1215114233", {"u", "p"});
    ::umask(umaskBefore);
    ASSERT_EQ(written, 0u);
    ASSERT_EQ(credentialsWritten, 0u);
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        EXPECT_EQ(stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(settings.phonebookFolder), 0700u);
    // A parent it made is as private: under a lax one another user could swap the folder.
    EXPECT_EQ(modeOf(dir.filePath("fresh-run/vemoipclient")), 0700u);
    EXPECT_EQ(modeOf(dir.filePath("fresh-run")), 0700u);
    EXPECT_EQ(modeOf(settings.phonebookFolder + "/1215114233"), 0600u);
    EXPECT_EQ(dialer->deleteEntry("1215114233"), 0u);
    EXPECT_TRUE(QDir(settings.phonebookFolder).isEmpty());
}

TEST_F(PppdDialerTest, AHostileServerAddressIsRefusedBeforeAnyFileIsWritten) {
    for (const char* server : {"1.2.3.4; touch /tmp/vemo-owned", "$(reboot)", "a\nplugin x"}) {
        EXPECT_EQ(dialer->writeEntry("e1", pptpEntry(server)), RasCode::kInvalidParameter)
            << server;
        EXPECT_FALSE(QFile::exists(settings.phonebookFolder + "/e1")) << server;
    }
    quint32 handle = 0;
    EXPECT_EQ(dialer->dial("e1", &handle), RasCode::kCannotFindEntry);
}

TEST_F(PppdDialerTest, AHostileCredentialReachesPppdAsOneWordAndAddsNoOption) {
    test::StandInScenario scenario(
        dir.path(), {"outcome=exit", "exit_status=19", "report=" + dir.filePath("report")});
    const QString user = "x\nplugin /tmp/evil.so";
    const QString password = "pw\" nodetach \\\"";
    const quint32 handle = dialEntry("1215114233", {user, password});
    waitForState(*dialer, handle, ended);
    const QStringList words = reportWords();
    ASSERT_FALSE(words.isEmpty());
    EXPECT_EQ(
        words.mid(words.indexOf("user"), 4),
        (QStringList{"user", "x\\012plugin /tmp/evil.so", "password", "pw\" nodetach \\\\\""}));
    EXPECT_FALSE(words.contains("plugin"));
    EXPECT_EQ(words.count("nodetach"), 1);
}

struct FailureCase {
    int pppdStatus;
    quint32 state;
};

class PppdDialerFailure : public PppdDialerTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PppdDialerFailure, PppdsExitBeforeTheLinkIsUpEndsTheDialWithItsCode) {
    test::StandInScenario scenario(
        dir.path(), {"outcome=exit", QString("exit_status=%1").arg(GetParam().pppdStatus)});
    recordEvents();
    const quint32 handle = dialEntry("1215114233");
    const platform::ConnectionStatus status = waitForState(*dialer, handle, ended);
    EXPECT_EQ(status.state, GetParam().state);
    EXPECT_EQ(status.stateText, platform::rasErrorText(GetParam().state));
    EXPECT_EQ(status.pppdExitStatus, GetParam().pppdStatus);
    EXPECT_FALSE(dialer->firstActiveConnection().has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(events, (std::vector<quint32>{RasCode::kConnectDevice, GetParam().state}));
}

INSTANTIATE_TEST_SUITE_P(StandIn, PppdDialerFailure,
                         ::testing::Values(FailureCase{19, 691}, FailureCase{16, 800},
                                           FailureCase{2, 633}));

TEST_F(PppdDialerTest, HangingUpDuringTheDialEndsPppdWithoutAnError) {
    test::StandInScenario scenario(dir.path(), {"outcome=wait"});
    const quint32 handle = dialEntry("1215114233");
    EXPECT_EQ(waitForState(*dialer, handle, dialing).state, RasCode::kConnectDevice);
    ASSERT_TRUE(dialer->firstActiveConnection().has_value());
    EXPECT_EQ(dialer->firstActiveConnection()->entryName, "1215114233");
    QCoreApplication::processEvents();
    recordEvents();
    EXPECT_EQ(dialer->hangUp(handle, kWaitMs), 0u);
    EXPECT_FALSE(dialer->firstActiveConnection().has_value());
    EXPECT_EQ(dialer->currentStatus(handle).state, RasCode::kDisconnected);
    EXPECT_EQ(dialer->hangUp(handle, kWaitMs), RasCode::kInvalidHandle);
    QCoreApplication::processEvents();
    EXPECT_EQ(events, std::vector<quint32>{RasCode::kDisconnected});
    EXPECT_TRUE(QDir(settings.runtimeFolder).entryList(QDir::Files | QDir::System).isEmpty())
        << "the notify socket is removed";
}

// Each file and process of a dial is in the journal before it exists, and the record goes
// once nothing of the entry is left.
TEST_F(PppdDialerTest, TheJournalHearsOfEveryFileAndProcessBeforeItExists) {
    recordInJournal();
    test::StandInScenario scenario(dir.path(), {"outcome=wait"});
    const quint32 handle = dialEntry("1215114233");
    ASSERT_GE(journal.writes.size(), 3u);
    const auto first = journal.writes.front();
    EXPECT_EQ(first.record.entryFile, settings.phonebookFolder + "/1215114233");
    EXPECT_TRUE(first.filesThen.isEmpty()) << "recorded before the entry was written";
    const auto announced =
        std::find_if(journal.writes.begin(), journal.writes.end(),
                     [](const auto& w) { return !w.record.runtimeFiles.isEmpty(); });
    ASSERT_NE(announced, journal.writes.end());
    EXPECT_FALSE(announced->record.child.known());
    EXPECT_EQ(announced->filesThen, QStringList{first.record.entryFile})
        << "the notify socket is recorded before it is made";
    const platform::DialRecord running = journal.writes.back().record;
    ASSERT_TRUE(running.child.known());
    EXPECT_TRUE(platform::isRunning(running.child));
    EXPECT_TRUE(running.replacesDefaultRoute);
    EXPECT_EQ(journal.live.size(), 1);

    EXPECT_EQ(dialer->deleteEntry("1215114233"), 0u);
    EXPECT_TRUE(journal.writes.back().record.entryFile.isEmpty());
    EXPECT_EQ(journal.live.size(), 1) << "the dial still runs";
    EXPECT_EQ(dialer->hangUp(handle, kWaitMs), 0u);
    EXPECT_FALSE(platform::isRunning(running.child));
    EXPECT_TRUE(journal.live.isEmpty());
    EXPECT_TRUE(journal.restored.isEmpty()) << "pppd ended by itself";
}

TEST_F(PppdDialerTest, NothingIsWrittenOrStartedThatTheJournalCouldNotRecord) {
    recordInJournal();
    journal.refuse = true;
    EXPECT_EQ(dialer->writeEntry("1215114233", pptpEntry()), RasCode::kCannotWritePhonebook);
    EXPECT_FALSE(QFile::exists(settings.phonebookFolder + "/1215114233"));

    journal.refuse = false;
    ASSERT_EQ(dialer->writeEntry("1215114233", pptpEntry()), 0u);
    ASSERT_EQ(dialer->writeDialCredentials("1215114233", {"u", "p"}), 0u);
    test::StandInScenario scenario(dir.path(),
                                   {"outcome=wait", "report=" + dir.filePath("report")});
    journal.refuse = true;
    quint32 handle = 0;
    EXPECT_EQ(dialer->dial("1215114233", &handle), RasCode::kPortNotAvailable);
    EXPECT_FALSE(dialer->firstActiveConnection().has_value());
    EXPECT_FALSE(QFile::exists(dir.filePath("report"))) << "pppd never started";
    EXPECT_TRUE(notifySockets(settings).isEmpty());
}

// A pppd that does not end within the wait is killed, so its own exit work never ran: the
// journal puts back the default route it had replaced.
TEST_F(PppdDialerTest, APppdThatMustBeKilledHasItsReplacedDefaultRoutePutBack) {
    recordInJournal();
    test::StandInScenario scenario(
        dir.path(), {"outcome=wait", "on_term=ignore", "report=" + dir.filePath("report")});
    const quint32 handle = dialEntry("1215114233");
    // The report comes once the stand-in ignores SIGTERM.
    ASSERT_TRUE(waitUntil([this] { return !reportWords().isEmpty(); }))
        << "the stand-in wrote no report within " << kWaitMs << " ms";
    ASSERT_FALSE(journal.writes.empty());
    const platform::ProcessIdentity pppd = journal.writes.back().record.child;
    ASSERT_TRUE(platform::isRunning(pppd)) << "pid " << pppd.pid;
    EXPECT_EQ(dialer->hangUp(handle, 300), 0u);
    EXPECT_FALSE(platform::isRunning(pppd));
    EXPECT_EQ(journal.restored, QStringList{journal.writes.back().id});
}

TEST_F(PppdDialerTest, AnL2tpDialWhoseXl2tpdDiesEndsWithTheUnreachableServerCode) {
    settings.xl2tpdProgram = "/bin/false";
    dialer = platform::makeDialer(settings);
    platform::EntryProperties entry = pptpEntry("10.9.8.7");
    entry.protocol = platform::TunnelProtocol::L2tp;
    ASSERT_EQ(dialer->writeEntry("1215114233", entry), 0u);
    ASSERT_EQ(dialer->writeDialCredentials("1215114233", {"u", "p"}), 0u);
    quint32 handle = 0;
    ASSERT_EQ(dialer->dial("1215114233", &handle), 0u);
    EXPECT_EQ(waitForState(*dialer, handle, ended).state, RasCode::kVpnUnreachable);
    EXPECT_TRUE(QDir(settings.runtimeFolder).entryList(QDir::Files | QDir::System).isEmpty())
        << "the per-dial xl2tpd files are removed";
}

// Dials with the stand-in bringing up a real TUN link in a namespace of the test's own.
class PppdDialerLink : public PppdDialerTest {
  protected:
    void SetUp() override {
        const QString reason = test::netnsUnavailableReason();
        if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
        PppdDialerTest::SetUp();
        ns = std::make_unique<test::Netns>("dialer");
        inside = std::make_unique<test::NetnsEntered>(*ns);
        ASSERT_TRUE(inside->ok());
        sysfs = std::make_unique<test::NamespaceSysfs>(dir.path());
        ASSERT_TRUE(sysfs->ok());
    }
    void TearDown() override {
        dialer.reset();
        sysfs.reset();
        inside.reset();
    }
    bool linkExists(const QString& name) const {
        bool ok = false;
        ns->ip({"link", "show", name}, &ok);
        return ok;
    }

    std::unique_ptr<test::Netns> ns;
    std::unique_ptr<test::NetnsEntered> inside;
    std::unique_ptr<test::NamespaceSysfs> sysfs;
};

qint64 sendDatagrams(const char* peer, int count, int size) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    inet_pton(AF_INET, peer, &to.sin_addr);
    const QByteArray payload(size, 'x');
    qint64 sent = 0;
    for (int i = 0; i < count; ++i)
        if (sendto(fd, payload.constData(), payload.size(), 0,
                   reinterpret_cast<const sockaddr*>(&to), sizeof to) > 0)
            sent += payload.size();
    close(fd);
    return sent;
}

// The counts once both directions reached least bytes, or after kWaitMs.
platform::ByteCounts waitForByteCounts(platform::Dialer& dialer, quint32 handle, quint64 least) {
    QDeadlineTimer deadline(kWaitMs);
    platform::ByteCounts counts = dialer.byteCounts(handle);
    while ((counts.sent < least || counts.received < least) && !deadline.hasExpired()) {
        QThread::msleep(10);
        counts = dialer.byteCounts(handle);
    }
    return counts;
}

TEST_F(PppdDialerLink, TheLinkComesUpOnReadyAndGoesAwayOnHangUp) {
    test::StandInScenario scenario(
        dir.path(), {"outcome=up", "interface=tunv0", "address=10.64.0.2", "peer=10.64.0.1"});
    const quint32 handle = dialEntry("1215114233");
    const platform::ConnectionStatus up = waitForState(*dialer, handle, settled);
    ASSERT_EQ(up.state, RasCode::kConnected) << up.stateText.toStdString();
    EXPECT_EQ(up.stateText, "Connected/Online");
    EXPECT_EQ(up.interfaceName, "tunv0");
    EXPECT_EQ(dialer->clientAddress(handle), "10.64.0.2");

    const qint64 payload = sendDatagrams("10.64.0.1", 3, 1000);
    ASSERT_EQ(payload, 3000);
    // The stand-in answers every packet; IP and UDP headers come on top of the payload.
    const platform::ByteCounts counts = waitForByteCounts(*dialer, handle, 3000);
    EXPECT_GE(counts.sent, 3000u);
    EXPECT_GE(counts.received, 3000u);
    dialer->resetByteCounts();
    EXPECT_LT(dialer->byteCounts(handle).sent, 3000u);

    EXPECT_EQ(dialer->deleteEntry("1215114233"), 0u) << "the link runs on without its entry";
    EXPECT_EQ(dialer->currentStatus(handle).state, RasCode::kConnected);
    EXPECT_EQ(dialer->hangUp(handle, kWaitMs), 0u);
    EXPECT_FALSE(linkExists("tunv0"));
    EXPECT_FALSE(QFile::exists(settings.linkPidFolder + "/ppp-1215114233.pid"));
    EXPECT_EQ(dialer->clientAddress(handle), "");
}

TEST_F(PppdDialerLink, ALinkThatDropsEndsWithTheDisconnectCode) {
    test::StandInScenario scenario(dir.path(),
                                   {"outcome=up", "interface=tunv1", "drop_after_ms=300"});
    const quint32 handle = dialEntry("1215114233");
    ASSERT_EQ(waitForState(*dialer, handle, settled).state, RasCode::kConnected);
    const platform::ConnectionStatus dropped = waitForState(*dialer, handle, ended);
    EXPECT_EQ(dropped.state, RasCode::kRemoteDisconnected);
    EXPECT_EQ(dropped.pppdExitStatus, 16);
    EXPECT_EQ(dialer->byteCounts(handle).sent, 0u);
    EXPECT_FALSE(linkExists("tunv1"));
}

// Anyone who can reach the notify socket can write READY=1 to it; only the dial's own pppd
// brings the link up. Had the forged one counted, the dial would say "connected" before pppd
// wrote its link pid file, with no interface.
TEST_F(PppdDialerLink, AReadyFromAnotherProcessIsNotTheLinkComingUp) {
    test::StandInScenario scenario(dir.path(),
                                   {"outcome=up", "interface=tunv2", "ready_after_ms=1500"});
    const quint32 handle = dialEntry("1215114233");
    const QStringList sockets = notifySockets(settings);
    ASSERT_EQ(sockets.size(), 1);
    ASSERT_TRUE(sendReady(sockets.front()));
    const platform::ConnectionStatus up = waitForState(*dialer, handle, settled);
    EXPECT_EQ(up.state, RasCode::kConnected);
    EXPECT_EQ(up.interfaceName, "tunv2") << "connected on the forged notification";
}

// Two dialers on one runtime folder, as an earlier run's leftovers and a new run: each dial's
// socket is its own, so one dial's pppd never reports another dial up.
TEST_F(PppdDialerLink, DialersSharingARuntimeFolderNeverHearEachOther) {
    auto other = platform::makeDialer(settings);
    ASSERT_EQ(other->writeEntry("0101000000", pptpEntry()), 0u);
    ASSERT_EQ(other->writeDialCredentials("0101000000", {"u", "p"}), 0u);
    quint32 waiting = 0;
    {
        test::StandInScenario scenario(dir.path(), {"outcome=wait"});
        ASSERT_EQ(other->dial("0101000000", &waiting), 0u);
    }
    QTemporaryDir upScenario;
    test::StandInScenario scenario(upScenario.path(), {"pid_folder=" + settings.linkPidFolder,
                                                       "outcome=up", "interface=tunv3"});
    const quint32 handle = dialEntry("1215114233");
    EXPECT_EQ(notifySockets(settings).size(), 2);
    ASSERT_EQ(waitForState(*dialer, handle, settled).state, RasCode::kConnected);
    QCoreApplication::processEvents();
    EXPECT_EQ(other->currentStatus(waiting).state, RasCode::kConnectDevice);
    EXPECT_EQ(other->hangUp(waiting, kWaitMs), 0u);
}

// The real pppd with its dryrun option: it reads every option, and on a kernel with PPP checks
// them all, then ends without dialing: 0 when it accepts them, 4 on a kernel without PPP (after
// reading them), 2 when it refuses one.
bool acceptedByPppd(int status) {
    return status == 0 || status == 4;
}

// The dial's end after a dryrun pppd ended with status.
quint32 dryRunEnd(int status) {
    return status == 4 ? RasCode::kNoPppSupport : RasCode::kDisconnected;
}

// Adds dryrun to an entry the client wrote, so pppd checks it and never dials.
bool makeDryRun(const QString& entryFile) {
    QFile file(entryFile);
    return file.open(QIODevice::Append) && file.write("dryrun\n") == 7;
}

// Ends a child of the test: SIGTERM, then SIGKILL when it does not go within kWaitMs.
void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (process.waitForFinished(kWaitMs)) return;
    process.kill();
    process.waitForFinished(kWaitMs);
}

class RealPppd : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test command installs pppd (Debian package ppp): without it this fails.
        ASSERT_TRUE(QFileInfo(kPppd).isExecutable()) << "needs pppd (Debian package ppp)";
        if (geteuid() != 0) GTEST_SKIP() << "pppd needs root";
        ASSERT_TRUE(dir.isValid());
        settings = test::standInDialerSettings(dir.path());
        settings.pppdProgram = kPppd;
        dialer = platform::makeDialer(settings);
    }
    void TearDown() override { dialer.reset(); }

    static constexpr const char* kPppd = "/usr/sbin/pppd";
    QTemporaryDir dir;
    platform::DialerSettings settings;
    std::unique_ptr<platform::Dialer> dialer;
};

// Would add an option if it were not quoted: pppd then fails to load the plugin (status 2).
const platform::DialCredentials kHostileCredentials{"radiusyun05\\u1\nplugin /nonexistent.so",
                                                    "p\"w\nplugin /nonexistent.so"};

TEST_F(RealPppd, AcceptsAPptpEntryTheClientWrote) {
    ASSERT_EQ(dialer->writeEntry("1215114233", pptpEntry("10.9.8.7")), 0u);
    ASSERT_EQ(dialer->writeDialCredentials("1215114233", kHostileCredentials), 0u);
    ASSERT_TRUE(makeDryRun(settings.phonebookFolder + "/1215114233"));
    quint32 handle = 0;
    ASSERT_EQ(dialer->dial("1215114233", &handle), 0u);
    const platform::ConnectionStatus status = waitForState(*dialer, handle, ended);
    EXPECT_TRUE(acceptedByPppd(status.pppdExitStatus))
        << status.pppdExitStatus << ": 2 means pppd refused an option of the entry";
    EXPECT_EQ(status.state, dryRunEnd(status.pppdExitStatus));
}

TEST_F(RealPppd, AcceptsEveryL2tpAndPptpEntryOption) {
    for (const bool strong : {false, true}) {
        for (const auto protocol :
             {platform::TunnelProtocol::Pptp, platform::TunnelProtocol::L2tp}) {
            platform::EntryProperties entry = pptpEntry("vpn1.example.test");
            entry.protocol = protocol;
            entry.softwareCompression = true;
            entry.encryption = strong ? platform::EncryptionType::Require128Bit
                                      : platform::EncryptionType::Optional;
            entry.allowPap = entry.allowChap = entry.allowMsChap = !strong;
            ASSERT_EQ(dialer->writeEntry("1215114233", entry), 0u);
            ASSERT_EQ(dialer->writeDialCredentials("1215114233", kHostileCredentials), 0u);
            ASSERT_TRUE(makeDryRun(settings.phonebookFolder + "/1215114233"));
            QProcess pppd;
            const QString entryFile = settings.phonebookFolder + "/1215114233";
            const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(terminal, 0);
            if (grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
                close(terminal);
                FAIL() << "no pseudo terminal for pppd";
            }
            // PPTP entries name their pty program; xl2tpd hands pppd a terminal of its own and
            // runs it as "pppd passive nodetach : file ENTRY TERMINAL".
            if (protocol == platform::TunnelProtocol::Pptp)
                pppd.start(kPppd, {"file", entryFile});
            else
                pppd.start(kPppd, {"passive", "nodetach", ":", "file", entryFile,
                                   QString::fromLocal8Bit(ptsname(terminal))});
            const bool finished = pppd.waitForFinished(kWaitMs);
            stopProcess(pppd);
            close(terminal);
            ASSERT_TRUE(finished) << "pppd did not end within " << kWaitMs << " ms";
            EXPECT_TRUE(acceptedByPppd(pppd.exitCode()))
                << pppd.exitCode() << ", " << (strong ? "128-bit " : "optional ")
                << (protocol == platform::TunnelProtocol::Pptp ? "PPTP" : "L2TP") << ": "
                << pppd.readAllStandardError().toStdString();
        }
    }
}

// Reads what the process writes until it holds marker, the process ends, or kWaitMs pass; all
// it wrote meanwhile.
QByteArray readUntil(QProcess& process, const QByteArray& marker) {
    QByteArray output;
    QDeadlineTimer deadline(kWaitMs);
    while (!output.contains(marker) && !deadline.hasExpired() &&
           process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        output += process.readAll();
    }
    return output + process.readAll();
}

// A script that runs xl2tpd in a mount namespace of its own, where /usr/sbin/pppd (the pppd
// that xl2tpd always runs) is the stand-in. Every step execs, so xl2tpd keeps the pid the dialer
// started and the stand-in is its child, as its pppd would be.
QString xl2tpdWithStandIn(const QString& folder) {
    QString standIn = test::standInPppdPath();
    standIn.replace('\'', "'\\''");
    QFile script(folder + "/xl2tpd-with-stand-in");
    if (!script.open(QIODevice::WriteOnly)) return {};
    script.write(
        "#!/bin/sh\nexec unshare --mount --propagation private sh -c 'mount --bind "
        "\"$0\" /usr/sbin/pppd && exec /usr/sbin/xl2tpd \"$@\"' '" +
        standIn.toUtf8() + "' \"$@\"\n");
    script.close();
    if (!script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                               QFileDevice::ExeOwner))
        return {};
    return script.fileName();
}

// The local UDP ports of the process's sockets, in the process's own network namespace.
QList<int> udpPortsOf(qint64 pid) {
    const QString proc = QString("/proc/%1").arg(pid);
    QSet<QByteArray> sockets;
    for (const QString& fd : QDir(proc + "/fd").entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(proc + "/fd/" + fd);
        const ssize_t length = readlink(link.constData(), target, sizeof target - 1);
        const QByteArray name(target, length > 0 ? length : 0);
        if (name.startsWith("socket:[")) sockets.insert(name.mid(8).chopped(1));
    }
    QFile table(proc + "/net/udp");
    if (!table.open(QIODevice::ReadOnly)) return {};
    QList<int> ports;
    // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode"
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 10 || !sockets.contains(fields[9])) continue;
        bool ok = false;
        const int port = fields[1].mid(fields[1].indexOf(':') + 1).toInt(&ok, 16);
        if (ok) ports << port;
    }
    return ports;
}

// The pids of the xl2tpds the dials run, from the pid files they write.
QList<qint64> dialXl2tpds(const platform::DialerSettings& settings) {
    QList<qint64> pids;
    for (const QString& name : QDir(settings.runtimeFolder).entryList({"xl2tpd-*.pid"})) {
        QFile file(settings.runtimeFolder + "/" + name);
        if (file.open(QIODevice::ReadOnly)) pids << file.readAll().trimmed().toLongLong();
    }
    return pids;
}

// Real xl2tpd on both ends: the server in a gateway namespace (its pppd is the stand-in, bound
// over pppd's path in the server's own mount namespace, and stays up), the client's dial in
// the client namespace.
class RealXl2tpd : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString reason = test::netnsUnavailableReason();
        if (!reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
        // The test command installs both: without them this fails.
        ASSERT_TRUE(QFileInfo("/usr/sbin/xl2tpd").isExecutable() &&
                    QFileInfo("/usr/sbin/pppd").isExecutable())
            << "needs xl2tpd and pppd (Debian packages xl2tpd and ppp)";
        ASSERT_TRUE(dir.isValid());
        net = std::make_unique<test::GatewayNet>("l2tp");
        ASSERT_TRUE(net->ok()) << net->error().toStdString();
    }
    void TearDown() override {
        // Our xl2tpd ends on SIGTERM without a word to the server, whose pppds would stay.
        if (server.state() == QProcess::Running)
            platform::endProcesses(platform::childrenOf(server.processId()), kWaitMs);
        stopProcess(server);
        stopProcess(systemXl2tpd);
    }
    // The server on the gateway's UDP 1701; false, with its log in serverLog, when it does not
    // come up.
    bool startServer() {
        QFile config(dir.filePath("lns.conf"));
        QFile options(dir.filePath("lns.options"));
        QFile scenario(dir.filePath("lns.scenario"));
        if (!config.open(QIODevice::WriteOnly) || !options.open(QIODevice::WriteOnly) ||
            !scenario.open(QIODevice::WriteOnly))
            return false;
        config.write(QString("[global]\nlisten-addr = %1\n[lns default]\n"
                             "ip range = 10.78.0.2-10.78.0.20\nlocal ip = 10.78.0.1\n"
                             "require authentication = no\npppoptfile = %2\n")
                         .arg(net->gatewayAddress, options.fileName())
                         .toUtf8());
        options.write("noauth\nlinkname lnsside\n");
        // The server's pppds wait for the call's end, whatever the client's stand-in does.
        scenario.write(QString("pid_folder=%1\noutcome=wait\n").arg(dir.path()).toUtf8());
        config.close();
        options.close();
        scenario.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VEMO_STAND_IN_PPPD_SCENARIO", scenario.fileName());
        server.setProcessEnvironment(environment);
        server.setProcessChannelMode(QProcess::MergedChannels);
        // "ip netns exec" gives the server a mount namespace of its own.
        server.start("ip", {"netns", "exec", net->gateway.name(), "sh", "-c",
                            "mount --bind \"$0\" /usr/sbin/pppd && exec /usr/sbin/xl2tpd -D "
                            "-c \"$1\" -p \"$2\" -C \"$3\"",
                            test::standInPppdPath(), config.fileName(), dir.filePath("lns.pid"),
                            dir.filePath("lns.control")});
        serverLog = readUntil(server, "Listening on IP address");
        return serverLog.contains("Listening on IP address");
    }
    // An xl2tpd in the client namespace as the system's xl2tpd service runs it, on UDP 1701 of
    // listenAddress (of every address when empty); false, with its log in systemLog, when it
    // does not come up.
    bool startSystemXl2tpd(const QString& listenAddress) {
        QFile config(dir.filePath("system.conf"));
        if (!config.open(QIODevice::WriteOnly)) return false;
        config.write("[global]\n");
        if (!listenAddress.isEmpty())
            config.write("listen-addr = " + listenAddress.toUtf8() + "\n");
        config.close();
        systemXl2tpd.setProcessChannelMode(QProcess::MergedChannels);
        systemXl2tpd.start("ip", {"netns", "exec", net->client.name(), "/usr/sbin/xl2tpd", "-D",
                                  "-c", config.fileName(), "-p", dir.filePath("system.pid"), "-C",
                                  dir.filePath("system.control")});
        systemLog = readUntil(systemXl2tpd, "Listening on IP address");
        return systemLog.contains("Listening on IP address");
    }

    QTemporaryDir dir;
    std::unique_ptr<test::GatewayNet> net;
    QProcess server;
    QByteArray serverLog;
    QProcess systemXl2tpd;
    QByteArray systemLog;
};

// The client's real pppd, which xl2tpd starts, only checks its options (dryrun).
TEST_F(RealXl2tpd, TheClientsPppdExitStatusEndsTheL2tpDial) {
    test::StandInScenario scenario(dir.path(), {"outcome=wait"});
    ASSERT_TRUE(startServer()) << serverLog.toStdString();
    test::NetnsEntered inside(net->client);
    ASSERT_TRUE(inside.ok());
    platform::DialerSettings settings = test::standInDialerSettings(dir.path());
    settings.pppdProgram = "/usr/sbin/pppd";
    auto dialer = platform::makeDialer(settings);
    platform::EntryProperties entry = pptpEntry(net->gatewayAddress);
    entry.protocol = platform::TunnelProtocol::L2tp;
    ASSERT_EQ(dialer->writeEntry("1215114233", entry), 0u);
    ASSERT_EQ(dialer->writeDialCredentials("1215114233", {"u1", "p1"}), 0u);
    ASSERT_TRUE(makeDryRun(settings.phonebookFolder + "/1215114233"));
    quint32 handle = 0;
    ASSERT_EQ(dialer->dial("1215114233", &handle), 0u);
    const platform::ConnectionStatus status = waitForState(*dialer, handle, ended);
    EXPECT_TRUE(acceptedByPppd(status.pppdExitStatus))
        << status.pppdExitStatus << ": 2 means pppd refused an option of the entry";
    EXPECT_EQ(status.state, dryRunEnd(status.pppdExitStatus));
    EXPECT_FALSE(dialer->firstActiveConnection().has_value());
}

// Debian's xl2tpd package starts the system's own xl2tpd, on UDP 1701 of every address or, with
// listen-addr, of one.
struct SystemXl2tpdCase {
    const char* name;
    bool onClientAddress;
};

void PrintTo(const SystemXl2tpdCase& c, std::ostream* out) {
    *out << c.name;
}

class RealXl2tpdBesideTheSystems : public RealXl2tpd,
                                   public ::testing::WithParamInterface<SystemXl2tpdCase> {};

// Both sides set SO_REUSEADDR, so a dial's xl2tpd on 1701 as well would start, and the kernel
// would hand the server's answers to one of them: a system xl2tpd on the client's own address
// takes them all. Each dial's xl2tpd has a port of its own, and the server, which listens on
// 1701 only, still answers both dials (the client's stand-in pppd brings each link up).
TEST_P(RealXl2tpdBesideTheSystems, TwoDialsComeUpAndLeaveUdp1701ToTheSystemsXl2tpd) {
    ASSERT_TRUE(startServer()) << serverLog.toStdString();
    ASSERT_TRUE(startSystemXl2tpd(GetParam().onClientAddress ? net->clientAddress : QString()))
        << systemLog.toStdString();
    test::NetnsEntered inside(net->client);
    ASSERT_TRUE(inside.ok());
    platform::DialerSettings settings = test::standInDialerSettings(dir.path());
    settings.xl2tpdProgram = xl2tpdWithStandIn(dir.path());
    ASSERT_FALSE(settings.xl2tpdProgram.isEmpty());
    auto dialer = platform::makeDialer(settings);
    platform::EntryProperties entry = pptpEntry(net->gatewayAddress);
    entry.protocol = platform::TunnelProtocol::L2tp;
    for (const char* name : {"1215114233", "0101000000"}) {
        // Each dial's stand-in makes a link of its own.
        const QString folder = dir.filePath(QString("scenario-") + name);
        ASSERT_TRUE(QDir().mkpath(folder));
        test::StandInScenario scenario(folder, {"pid_folder=" + settings.linkPidFolder,
                                                "outcome=up", QString("interface=l2tp-") + name});
        ASSERT_EQ(dialer->writeEntry(name, entry), 0u);
        ASSERT_EQ(dialer->writeDialCredentials(name, {"u1", "p1"}), 0u);
        quint32 handle = 0;
        ASSERT_EQ(dialer->dial(name, &handle), 0u);
        const platform::ConnectionStatus up = waitForState(*dialer, handle, settled);
        ASSERT_EQ(up.state, RasCode::kConnected) << name;
        EXPECT_EQ(up.interfaceName, QString("l2tp-") + name);
    }
    const QList<qint64> dials = dialXl2tpds(settings);
    EXPECT_EQ(dials.size(), 2);
    for (const qint64 pid : dials) {
        const QList<int> ports = udpPortsOf(pid);
        EXPECT_FALSE(ports.isEmpty()) << "the dial's xl2tpd " << pid << " has no UDP socket";
        EXPECT_FALSE(ports.contains(1701)) << "the dial's xl2tpd " << pid << " took UDP 1701";
    }
    ASSERT_EQ(systemXl2tpd.state(), QProcess::Running) << "the system's xl2tpd ended";
    EXPECT_TRUE(udpPortsOf(systemXl2tpd.processId()).contains(1701));
}

INSTANTIATE_TEST_SUITE_P(SystemXl2tpd, RealXl2tpdBesideTheSystems,
                         ::testing::Values(SystemXl2tpdCase{"OnEveryAddress", false},
                                           SystemXl2tpdCase{"OnTheClientsAddress", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vemo
