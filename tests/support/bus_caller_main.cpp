// vemo-bus-caller BUS_ADDRESS
//
// A client of the helper for tests, started as another user (see BusCaller in real_polkit.h):
// polkit judges a caller by the user its connection belongs to, so each user the tests play is
// a process of that user. Reads one JSON command a line on standard input and writes one JSON
// event a line on standard output:
//   {"op":"call","id":N,"method":M,"args":[ARG...],"interactive":B,"timeoutMs":T}
//       calls M on the helper without waiting; its answer comes later as
//       {"event":"reply","id":N,"args":[ARG...]} or
//       {"event":"error","id":N,"name":ERROR,"message":TEXT}
//   {"op":"leave","method":M,"args":[ARG...],"delayUs":D}
//       calls M and ends the process D microseconds after the call has left for the bus
//   {"op":"agent"}
//       registers an authentication agent of this process with polkit, answered by
//       {"event":"agent","ok":B,"message":TEXT}; the agent never answers BeginAuthentication
//       (as a person who walks away from the prompt) and reports each one as
//       {"event":"begin-authentication","action":ID}; each CancelAuthentication is answered
//       and reported as {"event":"cancel-authentication"}
// An ARG is {"s":TEXT}, {"b":BOOL}, {"i":"N"}, {"u":"N"}, {"x":"N"}, {"t":"N"}, {"d":NUMBER},
// {"as":[TEXT...]} or {"a{sv}":{KEY:ARG...}}. It starts with {"event":"ready","name":UNIQUE}
// once connected, and ends when its standard input closes.

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <cstdio>
#include <optional>

#include "helper/polkit_subject.h"
#include "platform/helperbus/helper_names.h"
#include "support/bus_json.h"

namespace {

const QString kAgentPath = QStringLiteral("/org/vemoipclient/TestAgent");

void emitEvent(const QJsonObject& event) {
    const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fflush(stdout);
}

// The polkit subject of this process: ("unix-process", {pid, start-time}). polkit tells a
// process from a later one with the same pid by its start time, field 22 of /proc/self/stat.
std::optional<quint64> ownStartTime() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may hold blanks: fields are counted after its end.
    const qsizetype end = text.lastIndexOf(')');
    if (end < 0) return std::nullopt;
    const QList<QByteArray> fields = text.mid(end + 2).split(' ');
    // Field 3 (the state) is the first after the name; field 22 is the start time.
    if (fields.size() < 20) return std::nullopt;
    bool ok = false;
    const quint64 startTime = fields.at(19).toULongLong(&ok);
    return ok ? std::optional<quint64>(startTime) : std::nullopt;
}

// An agent that takes every authentication and never finishes it.
class SilentAgent : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("BeginAuthentication")) {
            emitEvent({{"event", "begin-authentication"},
                       {"action", message.arguments().value(0).toString()}});
            return true;  // no reply, ever
        }
        if (message.member() == QLatin1String("CancelAuthentication")) {
            emitEvent({{"event", "cancel-authentication"}});
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
};

class Caller : public QObject {
  public:
    explicit Caller(QDBusConnection bus) : bus_(std::move(bus)), input_(0, QSocketNotifier::Read) {
        connect(&input_, &QSocketNotifier::activated, this, &Caller::readInput);
    }
    ~Caller() override { bus_.unregisterObject(kAgentPath); }

  private:
    void readInput() {
        char chunk[65536];
        const ssize_t got = ::read(0, chunk, sizeof chunk);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending_.append(chunk, got);
        for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
            const QByteArray line = pending_.left(end);
            pending_.remove(0, end + 1);
            if (!line.trimmed().isEmpty()) run(line);
        }
    }

    void run(const QByteArray& line) {
        QJsonParseError parseError;
        const QJsonObject command = QJsonDocument::fromJson(line, &parseError).object();
        const QString op = command.value("op").toString();
        if (op == QLatin1String("call") || op == QLatin1String("leave")) {
            QString error;
            QDBusMessage message = helperCall(command, &error);
            if (!error.isEmpty()) {
                emitEvent({{"event", "error"},
                           {"id", command.value("id")},
                           {"name", "vemo.BusCaller.BadCommand"},
                           {"message", error}});
                return;
            }
            if (op == QLatin1String("call"))
                call(message, command.value("id").toInt(), command.value("timeoutMs").toInt(-1));
            else
                leave(message, command.value("delayUs").toInt());
            return;
        }
        if (op == QLatin1String("agent")) {
            registerAgent();
            return;
        }
        emitEvent({{"event", "error"},
                   {"name", "vemo.BusCaller.BadCommand"},
                   {"message", QStringLiteral("cannot read the command %1 (%2)")
                                   .arg(QString::fromUtf8(line), parseError.errorString())}});
    }

    QDBusMessage helperCall(const QJsonObject& command, QString* error) const {
        QDBusMessage message = QDBusMessage::createMethodCall(
            vemo::platform::kHelperService, vemo::platform::kHelperPath,
            vemo::platform::kHelperInterface, command.value("method").toString());
        QVariantList arguments;
        for (const QJsonValue& argument : command.value("args").toArray())
            arguments << vemo::test::decodeBusArgument(argument, error);
        message.setArguments(arguments);
        message.setInteractiveAuthorizationAllowed(command.value("interactive").toBool());
        return message;
    }

    void call(const QDBusMessage& message, int id, int timeoutMs) {
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, timeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [id](QDBusPendingCallWatcher* done) {
                    const QDBusMessage reply = done->reply();
                    if (reply.type() == QDBusMessage::ReplyMessage) {
                        QJsonArray values;
                        for (const QVariant& value : reply.arguments())
                            values << vemo::test::encodeBusArgument(value);
                        emitEvent({{"event", "reply"}, {"id", id}, {"args", values}});
                    } else {
                        emitEvent({{"event", "error"},
                                   {"id", id},
                                   {"name", reply.errorName()},
                                   {"message", reply.errorMessage()}});
                    }
                    done->deleteLater();
                });
    }

    // The call goes out first; the bus daemon answers a call of this connection only after it
    // has passed on every message the connection sent before, so once its answer is here the
    // helper's call is on its way and the process may end.
    void leave(const QDBusMessage& message, int delayUs) {
        bus_.asyncCall(message);
        const QDBusReply<QString> id = bus_.interface()->call(QStringLiteral("GetId"));
        if (!id.isValid()) {
            std::fputs("vemo-bus-caller: the bus did not answer after the call\n", stderr);
            ::_exit(3);
        }
        if (delayUs > 0) ::usleep(useconds_t(delayUs));
        ::_exit(0);
    }

    void registerAgent() {
        const std::optional<quint64> startTime = ownStartTime();
        if (!startTime) {
            emitEvent({{"event", "agent"}, {"ok", false}, {"message", "no start time"}});
            return;
        }
        if (!bus_.registerVirtualObject(kAgentPath, &agent_)) {
            emitEvent({{"event", "agent"}, {"ok", false}, {"message", "cannot export the agent"}});
            return;
        }
        qDBusRegisterMetaType<vemo::helper::PolkitSubject>();
        const vemo::helper::PolkitSubject subject{
            QStringLiteral("unix-process"),
            {{QStringLiteral("pid"), QVariant::fromValue(quint32(::getpid()))},
             {QStringLiteral("start-time"), QVariant::fromValue(quint64(*startTime))},
             {QStringLiteral("uid"), QVariant::fromValue(qint32(::getuid()))}}};
        QDBusMessage registration =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.PolicyKit1"),
                                           QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
                                           QStringLiteral("org.freedesktop.PolicyKit1.Authority"),
                                           QStringLiteral("RegisterAuthenticationAgent"));
        registration << QVariant::fromValue(subject) << QStringLiteral("C") << kAgentPath;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(registration), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [](QDBusPendingCallWatcher* done) {
                    const QDBusMessage reply = done->reply();
                    emitEvent({{"event", "agent"},
                               {"ok", reply.type() == QDBusMessage::ReplyMessage},
                               {"message", reply.errorMessage()}});
                    done->deleteLater();
                });
    }

    QDBusConnection bus_;
    QSocketNotifier input_;
    QByteArray pending_;
    SilentAgent agent_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: vemo-bus-caller BUS_ADDRESS\n", stderr);
        return 2;
    }
    QDBusConnection bus =
        QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("caller"));
    if (!bus.isConnected()) {
        emitEvent({{"event", "failed"}, {"message", bus.lastError().message()}});
        return 1;
    }
    Caller caller(bus);
    emitEvent({{"event", "ready"}, {"name", bus.baseService()}});
    return app.exec();
}
