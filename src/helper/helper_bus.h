#pragma once
// The helper on the bus: org.vemoipclient.Helper1 at /org/vemoipclient/Helper1, as
// config/dbus/org.vemoipclient.Helper1.xml describes it (the adaptor is generated from that
// description and calls the methods below). Every call is answered later: its sender is first
// checked with polkit, without the helper waiting for the answer, so one caller's check that
// takes long (a password prompt, a silent agent, a stopped authority) holds up no one else.
// Calls of one user are checked one at a time, in order; a user can have only a few waiting.
// A call that changes something claims the service for its sender (another client is refused
// while the first one is on the bus); its arguments are checked again before the service sees
// them. A client that leaves the bus, on purpose or not, is released: its dials are hung up,
// its entries deleted, and its routes and DNS servers put back.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <deque>
#include <functional>
#include <optional>

#include "helper/polkit_check.h"
#include "platform/dialer/dialer.h"
#include "platform/helperbus/helper_names.h"

class QDBusServiceWatcher;

namespace vemo::helper {

class HelperService;

class HelperBus : public QObject, protected QDBusContext {
    Q_OBJECT
  public:
    HelperBus(HelperService& service, PolkitCheck& polkit, QDBusConnection bus,
              QObject* parent = nullptr);
    ~HelperBus() override;

    // Registers the object and takes the service name; false with *error when either fails.
    bool publish(QString* error);

    // How many calls of one user may wait for their check at a time.
    static constexpr int kMaxWaitingCallsPerUser = 8;

    // The methods of the bus contract, called by the generated adaptor. Each takes its call
    // over and answers it once polkit has answered: what these return is never sent.
    void Claim();
    void Release();
    bool State(QString& line, QString& interfaceName, qlonglong& upSince);
    uint WriteEntry(const QString& entryName, const QVariantMap& options);
    uint WriteDialCredentials(const QString& entryName, const QString& userName,
                              const QString& password);
    uint CheckDialCredentials(const QString& entryName);
    uint ValidateEntryName(const QString& entryName);
    uint Dial(const QString& entryName, uint& handle);
    uint HangUp(uint handle, int waitMs);
    uint DeleteEntry(const QString& entryName);
    uint Status(uint handle, QString& interfaceName, int& pppdExitStatus);
    qulonglong ByteCounts(uint handle, qulonglong& received);
    void ResetByteCounts();
    uint FirstActiveConnection(QString& entryName);
    QString ClientAddress(uint handle);
    bool ReadLocalDns();
    void ChooseDnsServers(const QString& servers);
    uint PrepareRoutes(const QString& serverAddress, const QString& relayAddress, int modeIndex,
                       bool cutOffLocalNetwork);
    uint ConnectedRoutes();
    uint ReleaseRoutes();
    uint ExitRoutes();

    // What a call answers: its out values, or an error.
    struct Outcome {
        QVariantList values;
        QString errorName;  // "" for a reply
        QString errorText;
    };

  private:
    using Work = std::function<Outcome()>;
    enum class Access {
        Owning,    // changes something: the sender becomes (or must be) the owner
        ReadOnly,  // any allowed caller, never claiming, never asking the user
    };
    struct Call {
        QDBusMessage message;
        Access access;
        Work work;
        std::optional<quint64> check;  // polkit's check under way for it
    };
    using CallQueue = std::deque<Call>;

    // Takes the current call over: it waits for its sender's check and then runs work.
    void serve(Access access, Work work);
    void checkNext(uint uid);
    void checked(uint uid, PolkitCheck::Answer verdict);
    // Whether sender may go on now that polkit answered; the refusal is sent when not.
    bool admitted(const Call& call, PolkitCheck::Answer verdict);
    // Records sender as the owner with its leaving watched; false when another owns the
    // service or sender has already left the bus (then nothing of it is kept).
    bool claimFor(const QString& sender);
    bool heldByAnother(const QString& sender) const;
    std::optional<uint> uidOf(const QString& sender) const;
    void answer(const QDBusMessage& call, const Outcome& outcome);
    void refuse(const QDBusMessage& call, const QString& errorName, const QString& text);
    void forwardStatus(const platform::ConnectionStatus& status);
    void forwardRouteNotice(quint32 notices);
    void clientLeft(const QString& busName);
    void dropCallsOf(const QString& busName);
    void stopWatchingUnlessNeeded(const QString& busName);

    HelperService& service_;
    PolkitCheck& polkit_;
    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_;
    QHash<uint, CallQueue> waiting_;  // per uid; the front one is being checked
};

}  // namespace vemo::helper
