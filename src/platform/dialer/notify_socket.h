#pragma once
// A datagram socket of our own that pppd's up_sdnotify writes to (through NOTIFY_SOCKET): one
// per dial, so a "READY=1" says which dial is up. The kernel tells who sent each datagram, and
// only a sender the dial accepts counts: any process that can reach the socket could write.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace vemo::platform {

class NotifySocket : public QObject {
    Q_OBJECT
  public:
    // Whether a notification of the process with that pid counts.
    using SenderCheck = std::function<bool(qint64 pid)>;

    // Binds a socket at path (replacing a stale one); listening() tells whether it worked.
    NotifySocket(QString path, SenderCheck acceptSender, QObject* parent = nullptr);
    ~NotifySocket() override;

    bool listening() const { return fd_ >= 0; }
    const QString& path() const { return path_; }

  signals:
    // An accepted sender's notification carried "READY=1".
    void ready(qint64 senderPid);

  private:
    void readPending();

    QString path_;
    SenderCheck acceptSender_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vemo::platform
