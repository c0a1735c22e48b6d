#pragma once
// The real polkit authority for helper tests: a D-Bus daemon of the test's own set up as the
// system bus is (its default policy, the project's bus policy and polkit's own), the system's
// polkitd on it in a mount namespace of its own that sees only the project's action and the
// test's rule, and callers of the helper that run as real accounts of the machine. The host's
// system bus and any polkitd it runs are never touched, and no account is ever added.

#include <QDBusConnection>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <deque>
#include <functional>
#include <optional>

namespace vemo::test {

// Accounts every Debian system has. The test's rule lets the first two use the helper, refuses
// the third and makes the fourth authenticate as itself.
struct PolkitTestUsers {
    static inline const QString kAllowed = QStringLiteral("daemon");
    static inline const QString kAlsoAllowed = QStringLiteral("bin");
    static inline const QString kRefused = QStringLiteral("sys");
    static inline const QString kMustAuthenticate = QStringLiteral("games");
};

inline const QString kPolkitService = QStringLiteral("org.freedesktop.PolicyKit1");

// Why the real polkit cannot be run here ("" when it can): not root, no polkitd, no setpriv,
// a test account missing.
QString realPolkitUnavailableReason();

// A dbus-daemon with the system bus's policy: nothing may own a name or receive a call unless a
// policy file lets it. The socket is open to every user.
class SystemLikeBus {
  public:
    SystemLikeBus();
    ~SystemLikeBus();
    SystemLikeBus(const SystemLikeBus&) = delete;
    SystemLikeBus& operator=(const SystemLikeBus&) = delete;

    bool ok() const { return !address_.isEmpty(); }
    const QString& error() const { return error_; }
    const QString& address() const { return address_; }
    QDBusConnection connect(const QString& name) const;

  private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QString error_;
};

// /usr/lib/polkit-1/polkitd on a bus. It runs in a mount namespace of its own in which
// /usr/share/polkit-1/actions holds only the project's policy file, /etc/polkit-1/rules.d only
// the test's rule (see PolkitTestUsers) and /usr/share/polkit-1/rules.d nothing.
class RealPolkit {
  public:
    explicit RealPolkit(QString busAddress);
    // Continued if stopped, then SIGTERM, then SIGKILL.
    ~RealPolkit();
    RealPolkit(const RealPolkit&) = delete;
    RealPolkit& operator=(const RealPolkit&) = delete;

    // Starts it and waits until it owns its name on the bus (asked through witness); false
    // with *error (and its output) when it does not.
    bool start(const QDBusConnection& witness, QString* error);
    // SIGSTOP and SIGCONT: a stopped authority answers nothing, nor does the bus for it.
    bool pause();
    bool resume();
    // Every question asked before returns has been answered: polkitd handles its calls in the
    // order they came, so its answer to a later call of the witness comes after them.
    bool drained(const QDBusConnection& witness);
    // What it wrote so far.
    QString log() const;

  private:
    QString busAddress_;
    QTemporaryDir dir_;
    QProcess process_;
    bool paused_ = false;
};

// A call's answer as a caller saw it.
struct BusAnswer {
    enum class Kind { None, Reply, Error };
    Kind kind = Kind::None;  // None: no answer came in the time waited
    QString errorName;
    QString errorMessage;
    QVariantList arguments;

    bool replied() const { return kind == Kind::Reply; }
    // First argument of a reply as a code (a dial command's or route step's answer).
    uint code() const { return arguments.value(0).toUInt(); }
    std::string describe() const;
};

// A client of the helper run as a user of the machine (vemo-bus-caller, from a copy every user
// can read), each a connection of its own.
class BusCaller {
  public:
    BusCaller(QString program, QString busAddress, QString user);
    // Its input is closed and it is given a moment, then killed.
    ~BusCaller();
    BusCaller(const BusCaller&) = delete;
    BusCaller& operator=(const BusCaller&) = delete;

    bool start(QString* error);
    const QString& user() const { return user_; }
    const QString& uniqueName() const { return uniqueName_; }

    // Sends a call without waiting; its id for answer().
    int send(const QString& method, const QVariantList& arguments = {}, bool interactive = false,
             int timeoutMs = 60000);
    // The call's answer, waiting up to waitMs for it (kind None when none came).
    BusAnswer answer(int id, int waitMs);
    // Whether the call's answer has come already (without waiting for it).
    bool answered(int id);
    BusAnswer call(const QString& method, const QVariantList& arguments = {},
                   bool interactive = false, int waitMs = 20000);
    // Calls again while the helper says Busy (it has not yet seen its earlier client go),
    // for up to waitMs; the last answer.
    BusAnswer callOnceFree(const QString& method, const QVariantList& arguments = {},
                           int waitMs = 20000);

    // Registers an authentication agent for the caller's own process that never answers.
    bool registerAgent(QString* error);
    // Whether polkit asked the agent to authenticate within waitMs.
    bool agentAsked(int waitMs);
    // Whether polkit withdrew an authentication from the agent within waitMs.
    bool agentCancelled(int waitMs);

    // Calls and leaves the bus (the process ends) delayUs after the call left; false with
    // *error when the process did not end so.
    bool callAndLeave(const QString& method, const QVariantList& arguments, int delayUs,
                      QString* error);
    // Leaves the bus: the process ends.
    void stop();
    // What it wrote to its standard error.
    QString errors();

  private:
    void write(const QJsonObject& command);
    // Reads events until one matches (it is taken out and returned) or waitMs pass.
    std::optional<QJsonObject> take(const std::function<bool(const QJsonObject&)>& matches,
                                    int waitMs);
    void readEvents();

    QString program_;
    QString busAddress_;
    QString user_;
    QString uniqueName_;
    QProcess process_;
    QByteArray partial_;
    QByteArray errors_;
    std::deque<QJsonObject> events_;
    int lastId_ = 0;
};

// The bus caller program in the build tree.
QString busCallerProgram();

}  // namespace vemo::test
