#pragma once
// A D-Bus daemon of the test's own, with the project's bus policy file included as the system
// bus would include it, and a stand-in polkit authority on it that answers as the test says.

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <mutex>

namespace vemo::test {

class PrivateBus {
  public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool ok() const { return !address_.isEmpty(); }
    QString error() const { return error_; }
    QString address() const { return address_; }
    // A new connection of its own (a separate client with its own unique name).
    QDBusConnection connect(const QString& name) const;

  private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QString error_;
};

// org.freedesktop.PolicyKit1 on a bus, answering CheckAuthorization from a thread of its own
// (the helper asks it while the test waits for the helper's answer).
class PolkitStandIn : public QThread {
  public:
    explicit PolkitStandIn(QString busAddress);
    ~PolkitStandIn() override;

    bool ok() const { return ready_; }
    void answer(bool authorized) { authorized_ = authorized; }
    // Authorised questions that may not ask the user are answered "would be authorised once
    // authenticated", as polkit does outside the active session.
    void challengeWhenUserCannotBeAsked(bool challenge) { challenge_ = challenge; }
    // Questions about busName are never answered, as by an authority whose agent is silent.
    void withholdAnswersTo(const QString& busName);
    // "busName action" per question, in order, with " asking" when the user may be asked, and
    // "cancel ID" per cancelled question.
    QStringList questions() const;

  protected:
    void run() override;

  private:
    friend class AuthorityObject;
    void asked(const QString& question);
    bool withheld(const QString& busName) const;

    QString busAddress_;
    std::atomic<bool> authorized_{true};
    std::atomic<bool> challenge_{false};
    std::atomic<bool> ready_{false};
    mutable std::mutex mutex_;
    QStringList questions_;
    QStringList withheld_;
};

}  // namespace vemo::test
