#include "platform/dialer/pppd_dialer.h"

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "platform/dialer/link_files.h"
#include "platform/dialer/notify_socket.h"
#include "platform/dialer/outside_input.h"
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

bool makePrivateFolder(const QString& path) {
    if (!QDir().mkpath(path)) return false;
    return QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace

PppdDialer::PppdDialer(DialerSettings settings, QObject* parent)
    : Dialer(parent), settings_(std::move(settings)) {}

PppdDialer::~PppdDialer() {
    std::vector<quint32> handles;
    for (const auto& [handle, connection] : connections_) handles.push_back(handle);
    for (const quint32 handle : handles) hangUp(handle, kKillWaitMs);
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
    const Entry entry{properties, false};
    const quint32 result = storeEntryFile(entryName, entry, nullptr);
    if (result == RasCode::kSuccess) entries_[entryName] = entry;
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
    return QFile::remove(entryPath(entryName)) ? RasCode::kSuccess : RasCode::kCannotFindEntry;
}

bool PppdDialer::prepareRuntimeFolder() const {
    return isPlainPath(settings_.runtimeFolder) && makePrivateFolder(settings_.runtimeFolder);
}

quint32 PppdDialer::dial(const QString& entryName, quint32* handle) {
    const auto found = entries_.find(entryName);
    if (found == entries_.end() || !QFile::exists(entryPath(entryName)))
        return RasCode::kCannotFindEntry;
    for (const auto& [existing, connection] : connections_)
        if (connection->status.entryName == entryName && connection->child)
            return RasCode::kDialAlreadyInProgress;
    if (!prepareRuntimeFolder()) return RasCode::kPortNotAvailable;

    auto connection = std::make_unique<Connection>();
    const quint32 id = nextHandle_++;
    connection->status.handle = id;
    connection->status.entryName = entryName;
    connection->protocol = found->second.properties.protocol;
    connection->notify = std::make_unique<NotifySocket>(settings_.runtimeFolder +
                                                        QStringLiteral("/notify-%1.sock").arg(id));
    if (!connection->notify->listening()) return RasCode::kPortNotAvailable;
    connect(connection->notify.get(), &NotifySocket::ready, this, [this, id] { linkReady(id); });
    if (!startChild(*connection, entryName)) {
        releaseFiles(*connection);
        return RasCode::kPortNotAvailable;
    }
    reportState(connection->status, RasCode::kConnectDevice);
    connections_[id] = std::move(connection);
    *handle = id;
    return RasCode::kSuccess;
}

bool PppdDialer::startChild(Connection& connection, const QString& entryName) {
    const quint32 id = connection.status.handle;
    auto child = std::make_unique<QProcess>();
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
        const QString base = settings_.runtimeFolder + QStringLiteral("/xl2tpd-%1").arg(id);
        const QString config = base + QStringLiteral(".conf");
        connection.runtimeFiles = {config, base + QStringLiteral(".pid"),
                                   base + QStringLiteral(".control")};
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
                             QStringLiteral("-p"), connection.runtimeFiles[1], QStringLiteral("-C"),
                             connection.runtimeFiles[2]});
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

void PppdDialer::linkReady(quint32 handle) {
    Connection* connection = find(handle);
    if (!connection || connection->linkUp || !connection->child) return;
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
    if (!connection) return;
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
    releaseFiles(*connection);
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

ConnectionStatus PppdDialer::currentStatus(quint32 handle) {
    if (const Connection* connection = find(handle)) return connection->status;
    return unknownConnection(handle);
}

quint32 PppdDialer::hangUp(quint32 handle, int waitMs) {
    Connection* connection = find(handle);
    if (!connection) return RasCode::kInvalidHandle;
    const QString linkPidFile =
        linkPidFilePath(settings_.linkPidFolder, connection->status.entryName);
    if (QProcess* child = connection->child.get()) {
        connection->hangingUp = true;
        child->terminate();
        if (!child->waitForFinished(qMax(0, waitMs))) {
            child->kill();
            child->waitForFinished(kKillWaitMs);
        }
    }
    // A pppd that xl2tpd started and left behind still owns its link pid file.
    if (const qint64 pid = pidFromLinkPidFile(linkPidFile);
        pid > 0 && connection->protocol == TunnelProtocol::L2tp)
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    releaseFiles(*connection);
    connections_.erase(handle);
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
