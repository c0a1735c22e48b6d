#pragma once
// A private session bus with a Secret Service (gnome-keyring, its login keyring unlocked) in a
// temporary home, for the life of one test suite: the process's DBUS_SESSION_BUS_ADDRESS points
// at it, so the real keyring of whoever runs the tests is never touched.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace vemo::test {

class SessionKeyring {
  public:
    SessionKeyring();
    ~SessionKeyring();
    SessionKeyring(const SessionKeyring&) = delete;
    SessionKeyring& operator=(const SessionKeyring&) = delete;

    // "" when the keyring answers; otherwise why it could not be started.
    const QString& failure() const { return failure_; }

  private:
    bool startBus();
    bool startKeyring();

    QTemporaryDir home_;
    QProcess bus_;
    QProcess keyring_;
    QString address_;
    QByteArray savedAddress_;
    QString failure_;
};

}  // namespace vemo::test
