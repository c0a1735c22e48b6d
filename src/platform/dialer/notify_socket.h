#pragma once
// A datagram socket of our own that pppd's up_sdnotify writes to (through NOTIFY_SOCKET): one
// per dial, so a "READY=1" says which dial is up.

#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace vemo::platform {

class NotifySocket : public QObject {
    Q_OBJECT
  public:
    // Binds a socket at path (replacing a stale one); listening() tells whether it worked.
    explicit NotifySocket(QString path, QObject* parent = nullptr);
    ~NotifySocket() override;

    bool listening() const { return fd_ >= 0; }
    const QString& path() const { return path_; }

  signals:
    // A notification carried "READY=1".
    void ready();

  private:
    void readPending();

    QString path_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vemo::platform
