#include "platform/control/control_client.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include "control_proxy.h"
#include "platform/control/session_bus.h"

namespace vemo::platform {

namespace {

// Status may ask the tunnel's dialer (the helper) once; next and disconnect answer at once.
constexpr int kCallTimeoutMs = 20000;

// The bus's own errors for a call whose owner left between the look and the call.
bool ownerGone(const QString& errorName) {
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

}  // namespace

ControlClient::ControlClient(const QString& busAddress)
    : session_(std::make_unique<SessionBus>(busAddress)),
      proxy_(std::make_unique<ControlProxy>(kControlService, kControlPath, session_->bus())) {
    proxy_->setTimeout(kCallTimeoutMs);
}

ControlClient::~ControlClient() {
    proxy_.reset();
}

// A client with no session bus has no window or connect of its session to ask.
bool ControlClient::ownerRunning() {
    error_.clear();
    if (!session_->connected()) return false;
    const QDBusReply<bool> registered =
        session_->bus().interface()->isServiceRegistered(kControlService);
    return registered.isValid() && registered.value();
}

ControlClient::Outcome ControlClient::outcomeOf(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage) return Outcome::Answered;
    if (ownerGone(reply.errorName())) return Outcome::NoneRunning;
    error_ = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    if (reply.errorName() == kControlErrorNoLine) return Outcome::NoLine;
    return reply.errorName() == kControlErrorNotAuthorized ? Outcome::Refused : Outcome::Failed;
}

ControlClient::Outcome ControlClient::answerTo(const QDBusPendingCall& call) {
    QDBusPendingCall pending = call;
    pending.waitForFinished();
    return outcomeOf(pending.reply());
}

ControlClient::Outcome ControlClient::status(ControlStatus* status) {
    if (!ownerRunning()) return Outcome::NoneRunning;
    QDBusPendingReply<bool, QString, QString, qlonglong> reply = proxy_->Status();
    const Outcome outcome = answerTo(reply);
    if (outcome == Outcome::Answered)
        *status = {reply.argumentAt<0>(), reply.argumentAt<1>(), reply.argumentAt<2>(),
                   reply.argumentAt<3>()};
    return outcome;
}

ControlClient::Outcome ControlClient::nextLine() {
    return ownerRunning() ? answerTo(proxy_->NextLine()) : Outcome::NoneRunning;
}

ControlClient::Outcome ControlClient::disconnect() {
    return ownerRunning() ? answerTo(proxy_->Disconnect()) : Outcome::NoneRunning;
}

}  // namespace vemo::platform
