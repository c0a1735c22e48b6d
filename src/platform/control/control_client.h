#pragma once
// The command line's side of the running client (control_service.h): finds the client that
// owns the connection on the session bus and asks it. That none runs is an answer of its own,
// told apart from a client that refused or failed to answer.

#include <QString>
#include <memory>

#include "platform/control/control_contract.h"

class ControlProxy;
class QDBusMessage;
class QDBusPendingCall;

namespace vemo::platform {

class SessionBus;

class ControlClient {
  public:
    // busAddress: a D-Bus address; "" for the session bus of the environment
    // (DBUS_SESSION_BUS_ADDRESS).
    explicit ControlClient(const QString& busAddress = QString());
    ~ControlClient();
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    enum class Outcome {
        Answered,     // the running client took the call
        NoneRunning,  // no window or connect owns the connection (or no session bus at all)
        Refused,      // the owner refused this caller (another user's client)
        NoLine,       // nextLine: the owner has no line up or being dialed to change from
        Failed,       // the owner did not answer or answered with an error
    };
    Outcome status(ControlStatus* status);
    Outcome nextLine();
    Outcome disconnect();
    // The owner's or the bus's text for the last Refused or Failed ("" otherwise).
    QString error() const { return error_; }

  private:
    bool ownerRunning();
    // Waits for the answer to call (the proxy's own limit ends the wait).
    Outcome answerTo(const QDBusPendingCall& call);
    Outcome outcomeOf(const QDBusMessage& reply);

    std::unique_ptr<SessionBus> session_;
    std::unique_ptr<ControlProxy> proxy_;
    QString error_;
};

}  // namespace vemo::platform
