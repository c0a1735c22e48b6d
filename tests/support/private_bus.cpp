#include "support/private_bus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QSemaphore>

namespace vemo::test {

namespace {

constexpr int kStartMs = 10000;

// The include follows the default policy because dbus-daemon lets the last matching rule of a
// context win, so a denial in the project's file overrides the broad allows here. With unix:dir
// the daemon picks the socket's name itself, so the address must be read from its output.
QByteArray busConfig(const QString& folder) {
    return QStringLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>custom</type>\n"
               "  <listen>unix:dir=%1</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow user=\"*\"/>\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "  <include>%2</include>\n"
               "</busconfig>\n")
        .arg(folder, QStringLiteral(VEMO_SOURCE_DIR "/config/dbus/org.vemoipclient.Helper1.conf"))
        .toUtf8();
}

}  // namespace

// Each failure fills error_ and leaves address_ empty, which ok() reports as false.
PrivateBus::PrivateBus() {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    // Clients of other users (an unprivileged window) reach the socket in this folder.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup);
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(busConfig(dir_.path())) < 0) {
        error_ = QStringLiteral("cannot write %1").arg(config);
        return;
    }
    // The text must be out of QFile's buffer before the daemon reads it.
    file.close();
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(kStartMs)) {
        error_ = QStringLiteral("dbus-daemon does not start: %1").arg(daemon_.errorString());
        return;
    }
    // The wait fails when time runs out or the daemon exits, and that ends the loop; the limit
    // starts anew with each piece of output.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(kStartMs)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty())
        error_ = QStringLiteral("dbus-daemon gave no address: %1")
                     .arg(QString::fromUtf8(daemon_.readAllStandardError()));
}

PrivateBus::~PrivateBus() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) daemon_.kill();
    daemon_.waitForFinished(5000);
}

// Qt keeps connections by name, so a name still in use returns the existing connection; separate
// clients need different names.
QDBusConnection PrivateBus::connect(const QString& name) const {
    return QDBusConnection::connectToBus(address_, name);
}

// The authority's object: every CheckAuthorization is recorded and answered.
class AuthorityObject : public QDBusVirtualObject {
  public:
    explicit AuthorityObject(PolkitStandIn& owner) : owner_(owner) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("CancelCheckAuthorization") &&
            message.arguments().size() == 1) {
            owner_.asked(QStringLiteral("cancel ") + message.arguments().at(0).toString());
            connection.send(message.createReply());
            return true;
        }
        if (message.member() != QLatin1String("CheckAuthorization") ||
            message.arguments().size() < 5)
            return false;
        QString kind;
        QVariantMap details;
        // The subject is a structure of a kind and a map, and has to be read in that order.
        const QDBusArgument subject = message.arguments().at(0).value<QDBusArgument>();
        subject.beginStructure();
        subject >> kind >> details;
        subject.endStructure();
        QVariant name = details.value(QStringLiteral("name"));
        if (name.canConvert<QDBusVariant>()) name = name.value<QDBusVariant>().variant();
        // Bit 0 of the flags is polkit's permission to ask the user.
        const bool mayAskUser = message.arguments().at(3).toUInt() & 1u;
        // Recorded before the withholding check, so unanswered questions are listed too, for
        // example ":1.7 org.vemoipclient.connect asking".
        owner_.asked(name.toString() + QLatin1Char(' ') + message.arguments().at(1).toString() +
                     (mayAskUser ? QStringLiteral(" asking") : QString()));
        // A silent authority (or agent): the question stays open, as polkit keeps it while a
        // prompt is on the screen; the asker's own limit ends it.
        if (owner_.withheld(name.toString())) return true;
        // With both flags set, a question that may not ask gets (false, true) and one that may
        // gets (true, false); a refusal is (false, false) either way.
        const bool challenge = owner_.challenge_ && owner_.authorized_ && !mayAskUser;
        QDBusArgument result;
        result.beginStructure();
        result << (bool(owner_.authorized_) && !challenge) << challenge << QMap<QString, QString>();
        result.endStructure();
        connection.send(message.createReply(QVariant::fromValue(result)));
        return true;
    }

  private:
    PolkitStandIn& owner_;
};

// Returns once the name is owned, the thread has ended after a failed registration, or about 10
// seconds have passed; ok() tells which.
PolkitStandIn::PolkitStandIn(QString busAddress) : busAddress_(std::move(busAddress)) {
    start();
    for (int waited = 0; !ready_ && waited < kStartMs && isRunning(); waited += 10) msleep(10);
}

PolkitStandIn::~PolkitStandIn() {
    quit();
    wait();
}

void PolkitStandIn::run() {
    qDBusRegisterMetaType<QMap<QString, QString>>();
    const QString name = QStringLiteral("polkit-stand-in-%1").arg(quintptr(this));
    {
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress_, name);
        AuthorityObject authority(*this);
        if (bus.isConnected() &&
            bus.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
                                      &authority) &&
            bus.registerService(QStringLiteral("org.freedesktop.PolicyKit1"))) {
            // Set only after the name is owned, so a test that sees it can already be answered.
            ready_ = true;
            exec();
        }
        // The object lives on this stack frame and must leave the connection before it is
        // destroyed.
        bus.unregisterObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"));
    }
    QDBusConnection::disconnectFromBus(name);
}

void PolkitStandIn::asked(const QString& question) {
    std::lock_guard lock(mutex_);
    questions_.append(question);
}

void PolkitStandIn::withholdAnswersTo(const QString& busName) {
    std::lock_guard lock(mutex_);
    withheld_.append(busName);
}

bool PolkitStandIn::withheld(const QString& busName) const {
    std::lock_guard lock(mutex_);
    return withheld_.contains(busName);
}

QStringList PolkitStandIn::questions() const {
    std::lock_guard lock(mutex_);
    return questions_;
}

}  // namespace vemo::test
