#pragma once
// The lock beside a machine hive, "<hive>.client.lock". Its holder owns the journal of host
// changes kept in that hive: a root client that changes the host itself, or the privileged
// helper. Each holds it for its whole life, and the kernel lets it go when the holder ends,
// however it ends; so a lock that can be taken means that no live process owns the journal,
// and only then may the journal be undone or written. The holder writes a line naming itself
// into the file, for the message of a later start that finds the lock taken.

#include <QString>
#include <optional>

namespace vemo::platform {

class MachineHiveLock {
  public:
    // The names a holder gives itself.
    static const QString kClient;
    static const QString kHelper;

    explicit MachineHiveLock(const QString& machineHivePath);
    ~MachineHiveLock();
    MachineHiveLock(const MachineHiveLock&) = delete;
    MachineHiveLock& operator=(const MachineHiveLock&) = delete;

    enum class Result {
        Held,         // this process holds it now
        Taken,        // a live process holds it: see holder()
        Unavailable,  // no lock file can be made or locked there: see error()
    };
    // Takes it without waiting, as holderName (one of the names above).
    Result take(const QString& holderName);
    void release();
    bool held() const { return fd_ >= 0; }
    const QString& path() const { return path_; }

    struct Holder {
        QString name;
        qint64 pid = 0;
    };
    // After Taken: who holds it, as the holder wrote it; nullopt when it wrote nothing (yet) or
    // the file holds anything else.
    const std::optional<Holder>& holder() const { return holder_; }
    // After Unavailable: why.
    const QString& error() const { return error_; }
    // "vemoipclient-helper (pid 42)", or "another client" when the holder is not known.
    QString describeHolder() const;

  private:
    QString path_;
    int fd_ = -1;
    std::optional<Holder> holder_;
    QString error_;
};

}  // namespace vemo::platform
