#include "platform/control/control_service.h"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

#include "control_adaptor.h"
#include "platform/control/session_bus.h"

namespace vemo::platform {

ControlService::ControlService(Callbacks callbacks, const QString& busAddress, QObject* parent)
    : QObject(parent),
      callbacks_(std::move(callbacks)),
      session_(std::make_unique<SessionBus>(busAddress)) {
    new ControlAdaptor(this);
}

ControlService::~ControlService() {
    unpublish();
}

ControlService::Publication ControlService::publish() {
    error_.clear();
    if (!session_->connected()) {
        error_ = session_->error();
        return Publication::Failed;
    }
    QDBusConnection& bus = session_->bus();
    if (!bus.registerObject(kControlPath, this, QDBusConnection::ExportAdaptors)) {
        error_ =
            QStringLiteral("cannot register %1: %2").arg(kControlPath, bus.lastError().message());
        return Publication::Failed;
    }
    objectRegistered_ = true;
    // Not queued: a second client must learn at once that the first one owns the connection,
    // rather than take it over silently when the first one ends.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claim =
        bus.interface()->registerService(kControlService,
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!claim.isValid()) {
        error_ = QStringLiteral("cannot own %1: %2").arg(kControlService, claim.error().message());
        unpublish();
        return Publication::Failed;
    }
    if (claim.value() != QDBusConnectionInterface::ServiceRegistered) {
        error_ =
            QStringLiteral("%1 is taken: another window or connect already owns the connection")
                .arg(kControlService);
        unpublish();
        return Publication::NameTaken;
    }
    nameOwned_ = true;
    return Publication::Published;
}

void ControlService::unpublish() {
    QDBusConnection& bus = session_->bus();
    if (nameOwned_) bus.unregisterService(kControlService);
    if (objectRegistered_) bus.unregisterObject(kControlPath);
    nameOwned_ = objectRegistered_ = false;
}

// The bus daemon knows each connection's user; it is asked, never the caller.
bool ControlService::admitCaller() {
    const QString sender = message().service();
    const QDBusReply<uint> uid = session_->bus().interface()->serviceUid(sender);
    if (uid.isValid() && uid.value() == uint(geteuid())) return true;
    sendErrorReply(kControlErrorNotAuthorized,
                   QStringLiteral("only the user this client runs as may call it"));
    return false;
}

bool ControlService::Status(QString& line, QString& interface, qlonglong& upSince) {
    if (!admitCaller()) return false;
    const ControlStatus status = callbacks_.status ? callbacks_.status() : ControlStatus{};
    line = status.line;
    interface = status.interfaceName;
    upSince = status.upSince;
    return status.connected;
}

void ControlService::NextLine() {
    if (!admitCaller()) return;
    // An idle client is not dialed from here: a script asking for a new address of a tunnel
    // gets told there is none rather than a connect it did not ask for.
    if (callbacks_.lineActive && !callbacks_.lineActive()) {
        sendErrorReply(kControlErrorNoLine, QStringLiteral("no line is up or being dialed"));
        return;
    }
    runLater(callbacks_.nextLine);
}

void ControlService::Disconnect() {
    if (admitCaller()) runLater(callbacks_.disconnect);
}

// Answered when this returns; the work runs on a later turn of the event loop.
void ControlService::runLater(const std::function<void()>& work) {
    if (work) QMetaObject::invokeMethod(this, work, Qt::QueuedConnection);
}

}  // namespace vemo::platform
