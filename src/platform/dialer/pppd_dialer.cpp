#include "platform/dialer/pppd_dialer.h"

#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>

#include "platform/dialer/dial_cleanup.h"
#include "platform/dialer/link_files.h"
#include "platform/dialer/notify_socket.h"
#include "platform/dialer/outside_input.h"
#include "platform/dialer/ppp_support.h"
#include "platform/dialer/pppd_exit.h"
#include "platform/dialer/pppd_options.h"
#include "platform/dialer/xl2tpd_log.h"

namespace vemo::platform {

namespace {

constexpr int kStartWaitMs = 5000;
constexpr int kKillWaitMs = 2000;

bool writePrivateFile(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Before any content goes in: the entry holds the dial's password.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return false;
    return file.write(content) == content.size() && file.commit();
}

// Every folder made on the way is its owner's alone from the moment it exists, whatever the
// umask: a parent open to others would let another user move the folder below it aside and put
// one of its own in its place. Folders already there are left as they are.
bool makePrivateFolder(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    QString made = clean.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral(".");
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        made += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(made).constData(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    return QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A name no other dial, of this run or of an earlier one, has used: this process's pid and a
// random part.
QString uniqueRuntimeName() {
    return QStringLiteral("%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// The dial's processes must not outlive the client: pppd's own SIGTERM handling then ends the
// link and puts back what it changed. The signal comes when the thread that started the child
// ends, so children are started from the dialer's thread, which lives as long as its dials.
void endWithOwner(QProcess& child) {
    const pid_t owner = ::getpid();
    child.setChildProcessModifier([owner] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The owner may have died before the line above.
        if (::getppid() != owner) ::_exit(127);
    });
}

// The identity of a child that has just started. For a moment after the start the kernel may
// still be setting up the new program, and its command line reads empty: a child read then
// would be missing from the journal, so it is read again until it shows or the child ended.
std::optional<ProcessIdentity> startedChildIdentity(qint64 pid) {
    QDeadlineTimer deadline(kStartWaitMs);
    for (;;) {
        if (auto identity = processIdentity(pid)) return identity;
        siginfo_t ended{};
        // WNOWAIT leaves the child's status for QProcess to collect.
        const bool gone =
            ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            ended.si_pid != 0;
        if (gone || deadline.hasExpired()) return std::nullopt;
        QThread::msleep(1);
    }
}

}  // namespace

PppdDialer::PppdDialer(DialerSettings settings, QObject* parent)
    : Dialer(parent), settings_(std::move(settings)) {
    removeRuntimeFilesOfDeadProcesses(settings_.runtimeFolder);
}

PppdDialer::~PppdDialer() {
    std::vector<quint32> handles;
    for (const auto& [handle, connection] : connections_) handles.push_back(handle);
    for (const quint32 handle : handles) hangUp(handle, kPppdExitGraceMs);
}

QString PppdDialer::entryPath(const QString& entryName) const {
    return settings_.phonebookFolder + u'/' + entryName;
}

quint32 PppdDialer::validateEntryName(const QString& entryName) {
    if (!isEntryName(entryName)) return RasCode::kInvalidName;
    return QFile::exists(entryPath(entryName)) ? RasCode::kAlreadyExists : RasCode::kSuccess;
}

quint32 PppdDialer::storeEntryFile(const QString& entryName, const Entry& entry,
                                   const DialCredentials* credentials) {
    if (!makePrivateFolder(settings_.phonebookFolder)) return RasCode::kCannotWritePhonebook;
    const QByteArray text =
        pppdOptionsText(entryName, entry.properties, credentials, settings_.pptpProgram);
    return writePrivateFile(entryPath(entryName), text) ? RasCode::kSuccess
                                                        : RasCode::kCannotWritePhonebook;
}

quint32 PppdDialer::writeEntry(const QString& entryName, const EntryProperties& properties) {
    if (!isEntryName(entryName)) return RasCode::kInvalidName;
    // The address comes from the account server and ends up in an options file and a shell
    // command line (pppd runs its pty command through sh).
    if (!isHostNameOrIpv4(properties.serverAddress)) return RasCode::kInvalidParameter;
    if (!isPlainPath(settings_.pptpProgram) || !isPlainPath(settings_.phonebookFolder))
        return RasCode::kInvalidParameter;
    DialRecord record = hostStateOf(entryName);
    record.entryFile = entryPath(entryName);
    if (!recordHostState(entryName, record)) return RasCode::kCannotWritePhonebook;
    const Entry entry{properties, false};
    const quint32 result = storeEntryFile(entryName, entry, nullptr);
    if (result == RasCode::kSuccess) entries_[entryName] = entry;
    recordHostState(entryName);
    return result;
}

quint32 PppdDialer::writeDialCredentials(const QString& entryName,
                                         const DialCredentials& credentials) {
    const auto found = entries_.find(entryName);
    if (found == entries_.end() || !QFile::exists(entryPath(entryName)))
        return RasCode::kCannotFindEntry;
    const quint32 result = storeEntryFile(entryName, found->second, &credentials);
    if (result == RasCode::kSuccess) found->second.hasCredentials = true;
    return result;
}

quint32 PppdDialer::checkDialCredentials(const QString& entryName) {
    const auto found = entries_.find(entryName);
    const bool usable = found != entries_.end() && found->second.hasCredentials &&
                        QFile::exists(entryPath(entryName));
    return usable ? RasCode::kSuccess : RasCode::kCannotFindEntry;
}

quint32 PppdDialer::deleteEntry(const QString& entryName) {
    if (!isEntryName(entryName)) return RasCode::kInvalidName;
    entries_.erase(entryName);
    const bool removed = QFile::remove(entryPath(entryName));
    recordHostState(entryName);
    return removed ? RasCode::kSuccess : RasCode::kCannotFindEntry;
}

bool PppdDialer::prepareRuntimeFolder() const {
    return isPlainPath(settings_.runtimeFolder) && makePrivateFolder(settings_.runtimeFolder);
}

quint32 PppdDialer::dial(const QString& entryName, quint32* handle) {
    const auto found = entries_.find(entryName);
    if (found == entries_.end() || !QFile::exists(entryPath(entryName)))
        return RasCode::kCannotFindEntry;
    if (runningConnectionOf(entryName)) return RasCode::kDialAlreadyInProgress;
    if (!hasPppSupport(settings_.pppDevice)) return RasCode::kNoPppSupport;
    if (!prepareRuntimeFolder()) return RasCode::kPortNotAvailable;

    const quint32 id = nextHandle_++;
    auto owned = std::make_unique<Connection>();
    Connection& connection = *owned;
    connection.status.handle = id;
    connection.status.entryName = entryName;
    connection.protocol = found->second.properties.protocol;
    connection.replacesDefaultRoute = found->second.properties.remoteDefaultGateway;
    connections_[id] = std::move(owned);
    const quint32 result = startDial(connection);
    if (result != RasCode::kSuccess) {
        releaseFiles(connection);
        connections_.erase(id);
        recordHostState(entryName);
        return result;
    }
    reportState(connection.status, RasCode::kConnectDevice);
    *handle = id;
    return RasCode::kSuccess;
}

quint32 PppdDialer::startDial(Connection& connection) {
    const quint32 id = connection.status.handle;
    const QString base = settings_.runtimeFolder + u'/';
    const QString name = uniqueRuntimeName();
    connection.runtimeFiles = {base + QStringLiteral("notify-") + name + QStringLiteral(".sock")};
    if (connection.protocol == TunnelProtocol::L2tp)
        for (const char* suffix : {".conf", ".pid", ".control"})
            connection.runtimeFiles
                << base + QStringLiteral("xl2tpd-") + name + QLatin1String(suffix);
    if (!recordHostState(connection.status.entryName)) return RasCode::kPortNotAvailable;
    connection.notify =
        std::make_unique<NotifySocket>(connection.runtimeFiles.front(), [this, id](qint64 pid) {
            const Connection* dialing = find(id);
            return dialing && isDialsPppd(*dialing, pid);
        });
    if (!connection.notify->listening()) return RasCode::kPortNotAvailable;
    connect(connection.notify.get(), &NotifySocket::ready, this,
            [this, id](qint64 pid) { linkReady(id, pid); });
    if (!startChild(connection, connection.status.entryName)) return RasCode::kPortNotAvailable;
    if (const auto started = startedChildIdentity(connection.child->processId()))
        connection.childProcess = *started;
    recordHostState(connection.status.entryName);
    return RasCode::kSuccess;
}

bool PppdDialer::startChild(Connection& connection, const QString& entryName) {
    const quint32 id = connection.status.handle;
    auto child = std::make_unique<QProcess>();
    endWithOwner(*child);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NOTIFY_SOCKET"), connection.notify->path());
    child->setProcessEnvironment(environment);
    if (connection.protocol == TunnelProtocol::Pptp) {
        // pppd's own log may name the user; nobody reads it.
        child->setStandardOutputFile(QProcess::nullDevice());
        child->setStandardErrorFile(QProcess::nullDevice());
        child->setProgram(settings_.pppdProgram);
        child->setArguments({QStringLiteral("file"), entryPath(entryName)});
    } else {
        const QString& config = connection.runtimeFiles[1];
        const auto& properties = entries_.at(entryName).properties;
        if (!isPlainPath(settings_.phonebookFolder) ||
            !writePrivateFile(config, xl2tpdConfigText(entryName, properties.serverAddress,
                                                       entryPath(entryName))))
            return false;
        // xl2tpd tells how its pppd ended only in its log.
        child->setProcessChannelMode(QProcess::MergedChannels);
        connect(child.get(), &QProcess::readyReadStandardOutput, this,
                [this, id] { readHelperOutput(id); });
        child->setProgram(settings_.xl2tpdProgram);
        child->setArguments({QStringLiteral("-D"), QStringLiteral("-c"), config,
                             QStringLiteral("-p"), connection.runtimeFiles[2], QStringLiteral("-C"),
                             connection.runtimeFiles[3]});
    }
    connect(child.get(), &QProcess::finished, this,
            [this, id](int exitCode, QProcess::ExitStatus exitStatus) {
                childFinished(id, exitCode, exitStatus);
            });
    child->start();
    if (!child->waitForStarted(kStartWaitMs)) return false;
    connection.child = std::move(child);
    return true;
}

bool PppdDialer::isDialsPppd(const Connection& connection, qint64 pid) const {
    if (!connection.child) return false;
    const qint64 own = connection.child->processId();
    if (connection.protocol == TunnelProtocol::Pptp) return pid == own;
    return pid != own && parentPid(pid) == own;
}

void PppdDialer::linkReady(quint32 handle, qint64 pppdPid) {
    Connection* connection = find(handle);
    if (!connection || connection->linkUp || !connection->child) return;
    if (connection->protocol == TunnelProtocol::L2tp) {
        if (const auto pppd = processIdentity(pppdPid)) connection->helperLink = *pppd;
        recordHostState(connection->status.entryName);
    }
    connection->linkUp = true;
    connection->status.interfaceName = interfaceFromLinkPidFile(
        linkPidFilePath(settings_.linkPidFolder, connection->status.entryName));
    // A fresh interface: its counters start with the link.
    connection->baseline = {};
    reportState(connection->status, RasCode::kConnected);
}

void PppdDialer::readHelperOutput(quint32 handle) {
    Connection* connection = find(handle);
    if (!connection || !connection->child) return;
    connection->helperOutput += connection->child->readAllStandardOutput();
    qsizetype end = -1;
    while ((end = connection->helperOutput.indexOf('\n')) >= 0) {
        const QByteArray line = connection->helperOutput.left(end);
        connection->helperOutput.remove(0, end + 1);
        if (connection->l2tpEnd) continue;  // the first report is the cause
        connection->l2tpEnd = pppdEndFromXl2tpdLog(line, connection->linkUp);
        if (connection->l2tpEnd) endHelperLink(*connection);
    }
}

void PppdDialer::endHelperLink(Connection& connection) {
    // xl2tpd would keep its tunnel without a call; the dial is over.
    if (connection.child) connection.child->terminate();
}

void PppdDialer::childFinished(quint32 handle, int exitCode, QProcess::ExitStatus exitStatus) {
    Connection* connection = find(handle);
    // No child yet: a child that never started is ending inside dial().
    if (!connection || !connection->child) return;
    if (connection->protocol == TunnelProtocol::L2tp) readHelperOutput(handle);
    PppdEnd end{PppdEnd::Kind::Exited, exitCode, connection->linkUp};
    if (connection->protocol == TunnelProtocol::L2tp)
        end = connection->l2tpEnd.value_or(PppdEnd{PppdEnd::Kind::HelperDied, 0, end.linkWasUp});
    else if (exitStatus == QProcess::CrashExit)
        end.kind = PppdEnd::Kind::Crashed;
    if (end.kind == PppdEnd::Kind::Exited) connection->status.pppdExitStatus = end.status;
    const quint32 code = connection->hangingUp ? RasCode::kSuccess : rasCodeForPppdEnd(end);
    connection->linkUp = false;
    connection->child.release()->deleteLater();
    connection->childProcess = {};
    releaseFiles(*connection);
    // A pppd that xl2tpd left behind keeps its record until the hang-up has ended it.
    if (!isRunning(connection->helperLink)) connection->helperLink = {};
    // A hang-up keeps the record until it knows whether pppd had to be killed.
    if (!connection->hangingUp) recordHostState(connection->status.entryName);
    reportState(connection->status, code == RasCode::kSuccess ? RasCode::kDisconnected : code);
}

void PppdDialer::releaseFiles(Connection& connection) {
    connection.notify.reset();
    for (const QString& path : connection.runtimeFiles) QFile::remove(path);
    connection.runtimeFiles.clear();
}

PppdDialer::Connection* PppdDialer::find(quint32 handle) {
    const auto found = connections_.find(handle);
    return found == connections_.end() ? nullptr : found->second.get();
}

const PppdDialer::Connection* PppdDialer::runningConnectionOf(const QString& entryName) const {
    for (const auto& [handle, connection] : connections_)
        if (connection->status.entryName == entryName &&
            (connection->child || !connection->runtimeFiles.isEmpty() ||
             connection->helperLink.known()))
            return connection.get();
    return nullptr;
}

DialRecord PppdDialer::hostStateOf(const QString& entryName) const {
    DialRecord record;
    record.entryName = entryName;
    if (QFile::exists(entryPath(entryName))) record.entryFile = entryPath(entryName);
    if (const Connection* connection = runningConnectionOf(entryName)) {
        record.runtimeFiles = connection->runtimeFiles;
        record.replacesDefaultRoute = connection->replacesDefaultRoute;
        record.child = connection->childProcess;
        record.link = connection->helperLink;
    }
    return record;
}

bool PppdDialer::recordHostState(const QString& entryName) {
    return recordHostState(entryName, hostStateOf(entryName));
}

bool PppdDialer::recordHostState(const QString& entryName, const DialRecord& record) {
    if (!settings_.journal) return true;
    const auto found = recordIds_.find(entryName);
    const QString id = found == recordIds_.end() ? QString() : found->second;
    if (record.isEmpty()) {
        if (!id.isEmpty()) settings_.journal->forgetDial(id);
        recordIds_.erase(entryName);
        return true;
    }
    const QString written = settings_.journal->recordDial(id, record);
    if (written.isEmpty()) return false;
    recordIds_[entryName] = written;
    return true;
}

ConnectionStatus PppdDialer::currentStatus(quint32 handle) {
    if (const Connection* connection = find(handle)) return connection->status;
    return unknownConnection(handle);
}

quint32 PppdDialer::hangUp(quint32 handle, int waitMs) {
    Connection* connection = find(handle);
    if (!connection) return RasCode::kInvalidHandle;
    const QString entryName = connection->status.entryName;
    bool killed = false;
    // xl2tpd's pppd is one of its children, or the pppd that reported the link up: only those
    // are signalled, never a pid read from a file that another dial may have written.
    std::vector<ProcessIdentity> helperLinks;
    if (connection->helperLink.known()) helperLinks.push_back(connection->helperLink);
    if (QProcess* child = connection->child.get()) {
        connection->hangingUp = true;
        if (connection->protocol == TunnelProtocol::L2tp)
            for (const ProcessIdentity& pppd : childrenOf(child->processId()))
                if (pppd != connection->helperLink) helperLinks.push_back(pppd);
        child->terminate();
        if (!child->waitForFinished(qMax(0, waitMs))) {
            child->kill();
            child->waitForFinished(kKillWaitMs);
            killed = true;
        }
    }
    if (endProcesses(helperLinks, waitMs)) killed = true;
    releaseFiles(*connection);
    connections_.erase(handle);
    if (killed && settings_.journal) {
        const auto record = recordIds_.find(entryName);
        if (record != recordIds_.end())
            settings_.journal->restoreReplacedDefaultRoutes(record->second);
    }
    recordHostState(entryName);
    return RasCode::kSuccess;
}

std::optional<ActiveConnection> PppdDialer::firstActiveConnection() {
    for (const auto& [handle, connection] : connections_)
        if (connection->child) return ActiveConnection{handle, connection->status.entryName};
    return std::nullopt;
}

ByteCounts PppdDialer::byteCounts(quint32 handle) {
    const Connection* connection = find(handle);
    if (!connection || !connection->linkUp) return {};
    const auto now =
        interfaceByteCounts(settings_.statisticsFolder, connection->status.interfaceName);
    if (!now) return {};
    return countsSince(*now, connection->baseline);
}

void PppdDialer::resetByteCounts() {
    for (auto& [handle, connection] : connections_) {
        if (!connection->linkUp) continue;
        if (const auto now =
                interfaceByteCounts(settings_.statisticsFolder, connection->status.interfaceName))
            connection->baseline = *now;
    }
}

QString PppdDialer::clientAddress(quint32 handle) {
    const Connection* connection = find(handle);
    if (!connection || !connection->linkUp) return {};
    return interfaceIpv4Address(connection->status.interfaceName);
}

}  // namespace vemo::platform
