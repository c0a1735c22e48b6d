#pragma once
// org.freedesktop.login1 on a bus of the test's own: Inhibit hands out the write end of a pipe
// as logind hands out its inhibitor FIFO, so the test sees when the client lets the lock go,
// and PrepareForSleep is sent when the test says. It answers from a thread of its own (the
// client asks it with blocking calls while the test waits).

#include <QDBusConnection>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <mutex>
#include <vector>

namespace vemo::test {

class LogindStandIn : public QThread {
  public:
    // How Inhibit is answered.
    enum class Answer { Lock, Refuse, WrongType };

    explicit LogindStandIn(QString busAddress);
    ~LogindStandIn() override;

    bool ok() const { return ready_; }
    void answer(Answer answer) { answer_ = answer; }
    // "what who why mode" per Inhibit, in order.
    QStringList inhibits() const;
    // Locks handed out whose every copy is still open.
    int heldLocks() const;
    // Sends PrepareForSleep(start) as logind does; false when the bus takes no message.
    bool prepareForSleep(bool start);
    // Sends PrepareForSleep with a string argument: a signal of the wrong shape.
    bool sendMalformedPrepareForSleep();

  protected:
    void run() override;

  private:
    friend class ManagerObject;
    void inhibited(const QString& call, int readEnd);
    bool sendSignal(const QVariant& argument);

    QString busAddress_;
    QString connectionName_;
    std::atomic<Answer> answer_{Answer::Lock};
    std::atomic<bool> ready_{false};
    mutable std::mutex mutex_;
    QStringList inhibits_;
    std::vector<int> readEnds_;
};

}  // namespace vemo::test
