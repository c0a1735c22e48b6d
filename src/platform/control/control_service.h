#pragma once
// The running client on the user's session bus: org.vemoipclient.Client1 at
// /org/vemoipclient/Client1 (config/dbus/org.vemoipclient.Client1.xml; the adaptor is generated
// from it and calls the methods below), so that the command line's next, disconnect and status
// reach whichever client owns the connection, the window or a connect in the foreground.
//
// Anyone of the session can reach the bus, so every call is checked first: only callers of this
// process's own user (as the bus daemon knows them) are served, others are refused. A caller is
// never waited on: NextLine and Disconnect are answered at once and their work, which takes
// seconds, runs afterwards from the event loop. Nothing but the call itself is taken from the
// caller.

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "platform/control/control_contract.h"

namespace vemo::platform {

class SessionBus;

class ControlService : public QObject, protected QDBusContext {
    Q_OBJECT
  public:
    // What the client does for a call; each runs on the thread of the event loop.
    struct Callbacks {
        std::function<ControlStatus()> status;
        std::function<void()> nextLine;
        std::function<void()> disconnect;
        // Whether a line is up or being dialed, for NextLine to change from; empty: always.
        std::function<bool()> lineActive;
    };
    // busAddress: a D-Bus address; "" for the session bus of the environment
    // (DBUS_SESSION_BUS_ADDRESS).
    explicit ControlService(Callbacks callbacks, const QString& busAddress = QString(),
                            QObject* parent = nullptr);
    ~ControlService() override;

    enum class Publication {
        Published,
        // Another client of the session (a window or a connect) owns the name and with it the
        // connection; nothing of this one stays on the bus.
        NameTaken,
        Failed,  // no session bus, or the bus refused the object or the name
    };
    // Exports the object and claims the name, without waiting in the bus's queue for it.
    Publication publish();
    // Why publish() did not publish ("" after it did).
    QString error() const { return error_; }

    // The methods of the bus contract, called by the generated adaptor.
    bool Status(QString& line, QString& interface, qlonglong& upSince);
    void NextLine();
    void Disconnect();

  private:
    // True for a caller of this process's user; any other is sent the refusal.
    bool admitCaller();
    void unpublish();
    // Queues work for after the answer (of an admitted caller).
    void runLater(const std::function<void()>& work);

    Callbacks callbacks_;
    std::unique_ptr<SessionBus> session_;
    bool objectRegistered_ = false;
    bool nameOwned_ = false;
    QString error_;
};

}  // namespace vemo::platform
