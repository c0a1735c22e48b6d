/*
 * Starts a bus with a system bus's policy, runs the installed polkitd on it and makes calls there
 * from processes of other accounts. The bus comes first: its address reaches polkitd through the
 * environment and a caller through its command line. A caller is driven by one JSON object per
 * line: send() writes a command under a new id, readEvents() collects what comes back, and take()
 * picks out the event a method waits for. Events that nobody has taken yet stay queued, so answers
 * can be fetched in another order than they arrive.
 */
#include "support/real_polkit.h"

#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <array>
#include <cstring>

#include "support/bus_json.h"

namespace vemo::test {

namespace {

// The start limit also bounds the waits for a caller's first word, for its exit after a leave
// command and for polkitd's reply in drained().
constexpr int kStartMs = 20000;
constexpr int kStopMs = 5000;
const QString kPolkitd = QStringLiteral("/usr/lib/polkit-1/polkitd");
const QString kPolkitBusPolicy =
    QStringLiteral("/usr/share/dbus-1/system.d/org.freedesktop.PolicyKit1.conf");

// Mode 0755, and 0644 for files below: other accounts can read and enter but not change anything.
constexpr QFileDevice::Permissions kOpenFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions kOpenFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadUser | QFileDevice::WriteUser |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther;

// True only when the whole content is written. The flush brings out write errors that QFile's
// buffer would hide until closing, and the explicit mode makes the result independent of the
// umask.
bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size() && file.flush() &&
           QFile::setPermissions(path, kOpenFile);
}

// A file that cannot be opened reads as empty text, so log excerpts in error messages need no
// check of their own.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// system.conf's own default policy, and its rules for root; the service policies the system
// bus would include from system.d are the project's and polkit's, nothing else.
QByteArray busConfig(const QString& folder) {
    // Later matching rules win within a context. Method calls and name ownership are denied first,
    // then calls to the bus itself are allowed again, and the two included files come last so that
    // they can open their own services. A service without such a rule stays unreachable.
    return QStringLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>system</type>\n"
               "  <listen>unix:dir=%1</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow user=\"*\"/>\n"
               "    <deny own=\"*\"/>\n"
               "    <deny send_type=\"method_call\"/>\n"
               "    <allow send_type=\"signal\"/>\n"
               "    <allow send_requested_reply=\"true\" send_type=\"method_return\"/>\n"
               "    <allow send_requested_reply=\"true\" send_type=\"error\"/>\n"
               "    <allow receive_type=\"method_call\"/>\n"
               "    <allow receive_type=\"method_return\"/>\n"
               "    <allow receive_type=\"error\"/>\n"
               "    <allow receive_type=\"signal\"/>\n"
               "    <allow send_destination=\"org.freedesktop.DBus\"\n"
               "           send_interface=\"org.freedesktop.DBus\"/>\n"
               "    <allow send_destination=\"org.freedesktop.DBus\"\n"
               "           send_interface=\"org.freedesktop.DBus.Introspectable\"/>\n"
               "    <allow send_destination=\"org.freedesktop.DBus\"\n"
               "           send_interface=\"org.freedesktop.DBus.Properties\"/>\n"
               "    <deny send_destination=\"org.freedesktop.DBus\"\n"
               "          send_interface=\"org.freedesktop.DBus\"\n"
               "          send_member=\"UpdateActivationEnvironment\"/>\n"
               "    <deny send_destination=\"org.freedesktop.DBus\"\n"
               "          send_interface=\"org.freedesktop.DBus.Debug.Stats\"/>\n"
               "  </policy>\n"
               "  <policy user=\"root\">\n"
               "    <allow send_destination=\"org.freedesktop.DBus\"\n"
               "           send_interface=\"org.freedesktop.DBus.Monitoring\"/>\n"
               "  </policy>\n"
               "  <include>%2</include>\n"
               "  <include>%3</include>\n"
               "</busconfig>\n")
        .arg(folder, QStringLiteral(VEMO_SOURCE_DIR "/config/dbus/org.vemoipclient.Helper1.conf"),
             kPolkitBusPolicy)
        .toUtf8();
}

// For other actions the function returns nothing, which leaves the decision to polkit's further
// rules and defaults. For the connect action every account not named here, root included, ends at
// NO.
QByteArray testRule() {
    using U = PolkitTestUsers;
    return QStringLiteral(
               "// The helper tests' accounts: two may connect, one may not, one must\n"
               "// authenticate as itself first.\n"
               "polkit.addRule(function(action, subject) {\n"
               "    if (action.id != \"org.vemoipclient.connect\") return;\n"
               "    if (subject.user == \"%1\" || subject.user == \"%2\")\n"
               "        return polkit.Result.YES;\n"
               "    if (subject.user == \"%3\") return polkit.Result.AUTH_SELF;\n"
               "    return polkit.Result.NO;\n"
               "});\n")
        .arg(U::kAllowed, U::kAlsoAllowed, U::kMustAuthenticate)
        .toUtf8();
}

// getpwnam returns storage that the next lookup may overwrite, so the ids are copied out. An
// unknown account and a failed lookup both give no value.
std::optional<std::pair<uid_t, gid_t>> account(const QString& user) {
    const passwd* entry = getpwnam(user.toLocal8Bit().constData());
    if (!entry) return std::nullopt;
    return std::make_pair(entry->pw_uid, entry->pw_gid);
}

// A reply value as the test reads it: what the caller could not encode reads as its error.
QVariant decodeArgument(const QJsonValue& value) {
    QString error;
    const QVariant decoded = decodeBusArgument(value, &error);
    return error.isEmpty() ? decoded : QVariant(QStringLiteral("(unreadable: %1)").arg(error));
}

}  // namespace

// Names the first requirement that is not met; an empty text means that the tests can run. Root
// comes first because binding polkitd's folders and switching accounts both depend on it.
QString realPolkitUnavailableReason() {
    if (geteuid() != 0) return QStringLiteral("needs root to run polkitd and callers as others");
    if (!QFileInfo(kPolkitd).isExecutable())
        return QStringLiteral("needs polkitd (%1, Debian's polkitd)").arg(kPolkitd);
    if (!QFileInfo::exists(kPolkitBusPolicy))
        return QStringLiteral("needs polkit's bus policy %1").arg(kPolkitBusPolicy);
    for (const QString& program : {QStringLiteral("dbus-daemon"), QStringLiteral("setpriv")})
        if (QStandardPaths::findExecutable(program).isEmpty())
            return QStringLiteral("needs %1").arg(program);
    using U = PolkitTestUsers;
    for (const QString& user : {U::kAllowed, U::kAlsoAllowed, U::kRefused, U::kMustAuthenticate})
        if (!account(user)) return QStringLiteral("needs the account %1").arg(user);
    return {};
}

// A failure at any step leaves the address empty and the reason in error_.
SystemLikeBus::SystemLikeBus() {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    // Every user's callers reach the socket in this folder.
    QFile::setPermissions(dir_.path(), kOpenFolder);
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    if (!writeFile(config, busConfig(dir_.path()))) {
        error_ = QStringLiteral("cannot write %1").arg(config);
        return;
    }
    // A file instead of a pipe cannot fill up and block the daemon while nobody reads it, and its
    // text is still there for the error below.
    daemon_.setStandardErrorFile(dir_.filePath(QStringLiteral("bus.log")));
    // The bus goes when the test does, however the test ends.
    daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(kStartMs)) {
        error_ = QStringLiteral("dbus-daemon does not start: %1").arg(daemon_.errorString());
        return;
    }
    // One deadline covers the whole loop. The short waits let it notice an exit of the daemon as
    // well, and either way readLine() then yields nothing and the address stays empty.
    QDeadlineTimer deadline(kStartMs);
    while (!daemon_.canReadLine() && !deadline.hasExpired() && daemon_.state() == QProcess::Running)
        daemon_.waitForReadyRead(100);
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty())
        error_ = QStringLiteral("dbus-daemon gave no address: %1")
                     .arg(readFile(dir_.filePath(QStringLiteral("bus.log"))));
}

// Asks the daemon to end, kills it after five seconds and then waits again so that the process is
// reaped. After a normal end the last wait returns at once.
SystemLikeBus::~SystemLikeBus() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(kStopMs)) daemon_.kill();
    daemon_.waitForFinished(kStopMs);
}

// The name identifies the connection within this process: a name already in use returns that
// connection, not a new client.
QDBusConnection SystemLikeBus::connect(const QString& name) const {
    return QDBusConnection::connectToBus(address_, name);
}

RealPolkit::RealPolkit(QString busAddress) : busAddress_(std::move(busAddress)) {}

RealPolkit::~RealPolkit() {
    if (process_.state() == QProcess::NotRunning) return;
    // A stopped process takes SIGTERM only once it runs again.
    resume();
    process_.terminate();
    if (!process_.waitForFinished(kStopMs)) process_.kill();
    process_.waitForFinished(kStopMs);
}

// The witness must be connected to the bus whose address the constructor was given, since it is
// used to see polkitd's name appear there. Every false result also sets the error, so the pointer
// must not be null.
bool RealPolkit::start(const QDBusConnection& witness, QString* error) {
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // polkitd reads its folders as the polkitd user.
    const QString actions = dir_.filePath(QStringLiteral("actions"));
    const QString rules = dir_.filePath(QStringLiteral("rules"));
    const QString noRules = dir_.filePath(QStringLiteral("no-rules"));
    const QString policy = QStringLiteral("/org.vemoipclient.policy");
    // The chain stops at the first failure and keeps its order: the folders must exist before
    // their modes are set and the files are written. The outer folder is opened too, because
    // QTemporaryDir creates it for its owner alone.
    const bool written =
        QFile::setPermissions(dir_.path(), kOpenFolder) && QDir().mkpath(actions) &&
        QDir().mkpath(rules) && QDir().mkpath(noRules) &&
        QFile::setPermissions(actions, kOpenFolder) && QFile::setPermissions(rules, kOpenFolder) &&
        QFile::setPermissions(noRules, kOpenFolder) &&
        writeFile(actions + policy,
                  readFile(QStringLiteral(VEMO_SOURCE_DIR "/config/polkit") + policy).toUtf8()) &&
        writeFile(rules + QStringLiteral("/50-vemoipclient-test.rules"), testRule());
    if (!written) {
        *error = QStringLiteral("cannot write polkit's folders below %1").arg(dir_.path());
        return false;
    }

    // The folders are bound over the system's in a mount namespace that only polkitd has:
    // nothing of it is seen outside, and private propagation keeps the binds from the host.
    struct Bind {
        QByteArray source;
        QByteArray target;
    };
    // The third source is an empty folder that hides the rules installed under /usr/share, so they
    // cannot decide before or after the test's rule. The paths are encoded here, in the parent,
    // and copied into the lambda, so the child has nothing to allocate.
    const std::array<Bind, 3> binds = {{
        {QFile::encodeName(actions), "/usr/share/polkit-1/actions"},
        {QFile::encodeName(rules), "/etc/polkit-1/rules.d"},
        {QFile::encodeName(noRules), "/usr/share/polkit-1/rules.d"},
    }};
    // This runs between fork and exec, where locks held by other threads of the parent may never
    // be released. The failure path therefore uses only write, strlen and _exit. Its message goes
    // to descriptor 2, which is already redirected to polkitd.log, and start() quotes that log
    // when it finds the process gone.
    process_.setChildProcessModifier([binds] {
        auto fail = [](const char* what) {
            static const char prefix[] = "vemo test: cannot set up polkitd's mounts: ";
            [[maybe_unused]] ssize_t ignored = ::write(2, prefix, sizeof prefix - 1);
            ignored = ::write(2, what, std::strlen(what));
            ignored = ::write(2, "\n", 1);
            ::_exit(127);
        };
        // The new namespace has to come first; changing propagation before it would alter the
        // host's own mounts.
        if (::unshare(CLONE_NEWNS) != 0) fail("unshare");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("private /");
        for (const Bind& bind : binds)
            if (::mount(bind.source.constData(), bind.target.constData(), nullptr, MS_BIND,
                        nullptr) != 0)
                fail(bind.target.constData());
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // polkitd looks for the system bus, and this variable leads it to the test's bus instead of
    // the machine's.
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress_);
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    process_.setProcessEnvironment(environment);
    // Both channels go to the one file that log() reads, so nothing polkitd prints can block it on
    // a full pipe.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(dir_.filePath(QStringLiteral("polkitd.log")));
    process_.start(kPolkitd, {});
    if (!process_.waitForStarted(kStartMs)) {
        *error = QStringLiteral("polkitd does not start: %1").arg(process_.errorString());
        return false;
    }
    // A started process is not yet a reachable service, so success means that the name is owned.
    // An invalid reply counts as not yet, and the loop asks again after 20 ms until polkitd exits
    // or time runs out.
    QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        const QDBusReply<bool> owned = witness.interface()->isServiceRegistered(kPolkitService);
        if (owned.isValid() && owned.value()) return true;
        QThread::msleep(20);
    }
    *error = process_.state() == QProcess::Running
                 ? QStringLiteral("polkitd never took its name on the bus: %1").arg(log())
                 : QStringLiteral("polkitd ended: %1").arg(log());
    return false;
}

// SIGSTOP cannot be caught or ignored. The stopped polkitd keeps its connection and its name, so
// questions still reach its socket but stay unanswered, unlike those to a service that has gone.
bool RealPolkit::pause() {
    if (process_.state() != QProcess::Running) return false;
    paused_ = ::kill(pid_t(process_.processId()), SIGSTOP) == 0;
    return paused_;
}

// Without an earlier pause this does nothing and succeeds. If the signal cannot be sent, paused_
// stays true, so that a later call, such as the destructor's, tries again.
bool RealPolkit::resume() {
    if (!paused_) return true;
    paused_ = ::kill(pid_t(process_.processId()), SIGCONT) != 0;
    return !paused_;
}

// The bus delivers messages to one receiver in order, so a reply to this call shows that polkitd
// has already taken in what was queued before it. A stopped polkitd gives no reply, and the result
// is false after 20 seconds.
bool RealPolkit::drained(const QDBusConnection& witness) {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kPolkitService,
                                       QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
                                       QStringLiteral("org.freedesktop.PolicyKit1.Authority"),
                                       QStringLiteral("EnumerateActions"))
        << QStringLiteral("C");
    return witness.call(call, QDBus::Block, kStartMs).type() == QDBusMessage::ReplyMessage;
}

QString RealPolkit::log() const {
    return readFile(dir_.filePath(QStringLiteral("polkitd.log")));
}

// Made for failure messages: a reply with the values true and "x" reads "reply (true, x)". Values
// that QVariant cannot turn into text appear as empty places.
std::string BusAnswer::describe() const {
    switch (kind) {
        case Kind::None:
            return "no answer";
        case Kind::Error:
            return (errorName + QStringLiteral(": ") + errorMessage).toStdString();
        case Kind::Reply: {
            QStringList values;
            for (const QVariant& value : arguments) values << value.toString();
            return (QStringLiteral("reply (") + values.join(QStringLiteral(", ")) +
                    QLatin1Char(')'))
                .toStdString();
        }
    }
    return {};
}

// The environment variable, when set, takes precedence over the build folder compiled in.
QString busCallerProgram() {
    return qEnvironmentVariable("VEMO_BINARY_DIR", VEMO_BINARY_DIR) +
           QStringLiteral("/tests/vemo-bus-caller");
}

BusCaller::BusCaller(QString program, QString busAddress, QString user)
    : program_(std::move(program)), busAddress_(std::move(busAddress)), user_(std::move(user)) {}

BusCaller::~BusCaller() {
    stop();
}

// setpriv changes the ids, drops root's supplementary groups and then executes the program in its
// own place, so process_ is the caller itself and not a wrapper. Success needs its "ready" event,
// which also brings its unique name on the bus; a "failed" event, an early exit or silence ends in
// an error.
bool BusCaller::start(QString* error) {
    const auto ids = account(user_);
    if (!ids) {
        *error = QStringLiteral("no account %1").arg(user_);
        return false;
    }
    process_.start(QStringLiteral("setpriv"),
                   {QStringLiteral("--reuid=%1").arg(ids->first),
                    QStringLiteral("--regid=%1").arg(ids->second), QStringLiteral("--clear-groups"),
                    program_, busAddress_});
    if (!process_.waitForStarted(kStartMs)) {
        *error = QStringLiteral("the caller as %1 does not start: %2")
                     .arg(user_, process_.errorString());
        return false;
    }
    const auto ready = take(
        [](const QJsonObject& event) {
            return event.value("event") == QLatin1String("ready") ||
                   event.value("event") == QLatin1String("failed");
        },
        kStartMs);
    if (ready && ready->value("event") == QLatin1String("ready")) {
        uniqueName_ = ready->value("name").toString();
        return true;
    }
    *error =
        QStringLiteral("the caller as %1 never connected: %2 %3")
            .arg(user_, ready ? ready->value("message").toString() : QStringLiteral("(no word)"),
                 errors());
    return false;
}

// Compact JSON contains no line break, so the one added here marks the end of the command. The
// wait pushes the bytes out without an event loop.
void BusCaller::write(const QJsonObject& command) {
    process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    process_.waitForBytesWritten(kStartMs);
}

// Output arrives in arbitrary pieces, so an unfinished line stays in partial_ for the next call.
// If a read ends in the middle of a second object, the first is queued and the rest waits for its
// line break. A line that is not a JSON object is queued as an empty one.
void BusCaller::readEvents() {
    errors_ += process_.readAllStandardError();
    partial_ += process_.readAllStandardOutput();
    for (qsizetype end = partial_.indexOf('\n'); end >= 0; end = partial_.indexOf('\n')) {
        const QByteArray line = partial_.left(end);
        partial_.remove(0, end + 1);
        events_.push_back(QJsonDocument::fromJson(line).object());
    }
}

// Removes and returns the oldest matching event and leaves the others for later calls.
std::optional<QJsonObject> BusCaller::take(const std::function<bool(const QJsonObject&)>& matches,
                                           int waitMs) {
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        // Reading precedes the checks for time and exit, so output already there is found even
        // with a wait of 0, and the last words of a caller that has just ended are not lost.
        readEvents();
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            if (!matches(*it)) continue;
            QJsonObject found = *it;
            events_.erase(it);
            return found;
        }
        if (deadline.hasExpired() || process_.state() != QProcess::Running) return std::nullopt;
        // Waits are kept between 1 and 100 ms: with 3000 ms left it waits 100, with 40 left it
        // waits 40, and with 0 left it waits 1.
        process_.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(100))));
    }
}

// Returns without waiting for the answer. The id is new for each call of this caller, so several
// calls can be open at once and answer() can tell them apart.
int BusCaller::send(const QString& method, const QVariantList& arguments, bool interactive,
                    int timeoutMs) {
    QJsonArray encoded;
    for (const QVariant& argument : arguments) encoded << encodeBusArgument(argument);
    const int id = ++lastId_;
    write({{"op", "call"},
           {"id", id},
           {"method", method},
           {"args", encoded},
           {"interactive", interactive},
           {"timeoutMs", timeoutMs}});
    return id;
}

// Taking the event removes it, so an answer can be fetched only once per id. If none comes in
// time, the default-constructed answer is returned.
BusAnswer BusCaller::answer(int id, int waitMs) {
    const auto event = take(
        [id](const QJsonObject& event) {
            return event.value("id").toInt() == id &&
                   (event.value("event") == QLatin1String("reply") ||
                    event.value("event") == QLatin1String("error"));
        },
        waitMs);
    BusAnswer answer;
    if (!event) return answer;
    if (event->value("event") == QLatin1String("reply")) {
        answer.kind = BusAnswer::Kind::Reply;
        for (const QJsonValue& value : event->value("args").toArray())
            answer.arguments << decodeArgument(value);
    } else {
        answer.kind = BusAnswer::Kind::Error;
        answer.errorName = event->value("name").toString();
        answer.errorMessage = event->value("message").toString();
    }
    return answer;
}

// Only looks, without waiting or removing, so answer() can still fetch the event afterwards.
bool BusCaller::answered(int id) {
    readEvents();
    for (const QJsonObject& event : events_)
        if (event.value("id").toInt() == id) return true;
    return false;
}

BusAnswer BusCaller::call(const QString& method, const QVariantList& arguments, bool interactive,
                          int waitMs) {
    // The caller's own limit is a little longer than the wait, so a helper that never answers
    // shows as no answer, not as the bus's timeout error.
    return answer(send(method, arguments, interactive, waitMs + 5000), waitMs);
}

// Repeats the call while the helper reports Busy, within one limit for all attempts: after 300 ms
// of a 1000 ms limit the next attempt may wait 700. Any other outcome, no answer included, is
// returned at once, and so is Busy when the time is up.
BusAnswer BusCaller::callOnceFree(const QString& method, const QVariantList& arguments,
                                  int waitMs) {
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        const BusAnswer answer =
            call(method, arguments, false, int(qMax<qint64>(1, deadline.remainingTime())));
        if (answer.errorName != QLatin1String("org.vemoipclient.Helper1.Error.Busy") ||
            deadline.hasExpired())
            return answer;
        QThread::msleep(20);
    }
}

// The registration must be confirmed before a question that should reach this agent is asked.
bool BusCaller::registerAgent(QString* error) {
    write({{"op", "agent"}});
    const auto event = take(
        [](const QJsonObject& event) { return event.value("event") == QLatin1String("agent"); },
        kStartMs);
    if (event && event->value("ok").toBool()) return true;
    *error = event ? event->value("message").toString()
                   : QStringLiteral("no answer to the agent's registration: %1").arg(errors());
    return false;
}

// Each success uses up one event, so a second call waits for a further prompt and does not see the
// first one again.
bool BusCaller::agentAsked(int waitMs) {
    return take(
               [](const QJsonObject& event) {
                   return event.value("event") == QLatin1String("begin-authentication");
               },
               waitMs)
        .has_value();
}

bool BusCaller::agentCancelled(int waitMs) {
    return take(
               [](const QJsonObject& event) {
                   return event.value("event") == QLatin1String("cancel-authentication");
               },
               waitMs)
        .has_value();
}

// The caller exits as part of this command, so no answer can be fetched and this process takes no
// further commands. Success means a normal exit with code 0; the delay is passed on to the program
// in microseconds.
bool BusCaller::callAndLeave(const QString& method, const QVariantList& arguments, int delayUs,
                             QString* error) {
    QJsonArray encoded;
    for (const QVariant& argument : arguments) encoded << encodeBusArgument(argument);
    write({{"op", "leave"}, {"method", method}, {"args", encoded}, {"delayUs", delayUs}});
    if (!process_.waitForFinished(kStartMs)) {
        *error = QStringLiteral("the caller as %1 did not leave").arg(user_);
        // A caller that stayed is ended here, so that it does not keep its place on the bus.
        stop();
        return false;
    }
    if (process_.exitStatus() != QProcess::NormalExit || process_.exitCode() != 0) {
        *error = QStringLiteral("the caller as %1 failed: %2").arg(user_, errors());
        return false;
    }
    return true;
}

// Closing the caller's input asks it to end; one still running after five seconds is killed, and
// the last wait reaps it. A process that has already ended needs nothing, so the destructor may
// follow an earlier stop.
void BusCaller::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(kStopMs)) process_.kill();
    process_.waitForFinished(kStopMs);
}

// Reading empties the pipe, so new text is appended to what readEvents() has collected and the
// whole of it is returned each time.
QString BusCaller::errors() {
    errors_ += process_.readAllStandardError();
    return QString::fromLocal8Bit(errors_);
}

}  // namespace vemo::test
