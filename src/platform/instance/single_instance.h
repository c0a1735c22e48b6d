#pragma once
// One client per machine. The client that starts first holds two locks for its whole life: one
// in the runtime folder (found by later starts of the same session) and one beside the machine
// hive (found by any start on the machine, whoever runs it). It listens on a local socket in the
// runtime folder, through which a later start of the same user asks it to bring its window
// forward. The socket is a plain Unix socket watched by the event loop: Qt's network module, with
// the Kerberos libraries it links, would be mapped at every start for this one exchange.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include "platform/instance/machine_hive_lock.h"

class QSocketNotifier;

namespace vemo::platform {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    SingleInstance(QString runtimeDir, QString machineHivePath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "$XDG_RUNTIME_DIR" when set to an absolute path, else "/run" for root, else the
    // temporary folder.
    static QString defaultRuntimeDir();

    // Takes both locks; false when another client (or the helper) holds either. A machine hive
    // folder that cannot hold a lock file (it cannot hold the journal either) does not stop the
    // claim, but then the journal is not this client's to undo.
    bool claim();
    bool held() const { return runtimeLock_ >= 0; }
    // Whether this client holds the lock beside the machine hive: the journal there is its own.
    bool holdsJournal() const { return machineLock_.held(); }
    // After a failed claim: the lock file that another client holds, or else why the runtime
    // folder's lock could not be taken at all.
    const QString& takenLock() const { return takenLock_; }
    const QString& lockError() const { return lockError_; }
    // After a claim that found the machine hive's lock taken: its holder, as it named itself.
    const std::optional<MachineHiveLock::Holder>& machineLockHolder() const {
        return machineLock_.holder();
    }
    QString describeMachineLockHolder() const { return machineLock_.describeHolder(); }
    // When the machine hive's lock could not be taken at all: why.
    const QString& machineLockError() const { return machineLock_.error(); }
    // After a successful claim: answers later starts, emitting showRequested.
    bool listen();
    // Asks the running client to bring its window forward; true when it confirmed.
    bool askRunningClientToShow(int timeoutMs = 3000) const;

    QString socketPath() const;

  signals:
    void showRequested();

  private:
    enum class Lock { Held, Taken, Unavailable };
    Lock lockFile(const QString& path, int* fd);
    void acceptPeers();
    void readPeer(int peer);
    void stopListening();

    QString runtimeDir_;
    QString takenLock_;
    QString lockError_;
    int runtimeLock_ = -1;
    MachineHiveLock machineLock_;
    int listener_ = -1;
    struct Peer {
        QSocketNotifier* notifier;
        QByteArray request;  // what it sent so far
    };
    QHash<int, Peer> peers_;  // connected, not yet answered
    QSocketNotifier* listenerNotifier_ = nullptr;
};

}  // namespace vemo::platform
