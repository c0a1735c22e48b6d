#pragma once
// The helper on the bus: org.vemoipclient.Helper1 at /org/vemoipclient/Helper1. Every call is
// checked with polkit for its sender, claims the service for the sender (a second client is
// refused while the first one is on the bus) and has its arguments checked again before the
// service sees them. A client that leaves the bus, on purpose or not, is released: its dials
// are hung up and its routes and DNS servers put back.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QVariantMap>
#include <memory>

#include "platform/dialer/dialer.h"
#include "platform/helperbus/helper_names.h"

class QDBusServiceWatcher;

namespace vemo::helper {

class HelperService;
class PolkitCheck;

class HelperBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vemoipclient.Helper1")
  public:
    HelperBus(HelperService& service, PolkitCheck& polkit, QDBusConnection bus,
              QObject* parent = nullptr);
    ~HelperBus() override;

    // Registers the object and takes the service name; false with *error when either fails.
    bool publish(QString* error);

  public slots:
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
    // The first dial that runs or is up (handle 0 when none) and its entry.
    uint FirstActiveConnection(QString& entryName);
    QString ClientAddress(uint handle);
    bool ReadLocalDns();
    void ChooseDnsServers(const QString& servers);
    // The route steps answer what the window should tell its user (kRouteNotice* bits).
    uint PrepareRoutes(const QString& serverAddress, const QString& relayAddress, int modeIndex,
                       bool cutOffLocalNetwork);
    uint ConnectedRoutes();
    uint ReleaseRoutes();
    uint ExitRoutes();
    // The client is done: everything it changed is put back and the helper is free again.
    void Release();

  signals:
    // Declared for the interface's description; sent to the owner alone (see forwardStatus).
    void StatusChanged(uint handle, const QString& entryName, uint state,
                       const QString& interfaceName, int pppdExitStatus);

  private:
    // The sender may go on: authorised by polkit and the owner (or the service was free).
    // Otherwise the error reply is sent and false returned.
    bool admit();
    // Records sender as the owner with its leaving watched; false when another owns the
    // service or sender has already left the bus (then nothing of it is kept).
    bool claimFor(const QString& sender);
    bool refuse(const QString& what);
    void forwardStatus(const platform::ConnectionStatus& status);
    void clientLeft(const QString& busName);

    HelperService& service_;
    PolkitCheck& polkit_;
    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_;
};

}  // namespace vemo::helper
