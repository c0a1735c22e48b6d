#include "helper/polkit_check.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QVariantMap>

namespace vemo::helper {

namespace {

// A polkit subject: its kind and its details, (sa{sv}) on the bus.
struct Subject {
    QString kind;
    QVariantMap details;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Subject& subject) {
    argument.beginStructure();
    argument << subject.kind << subject.details;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Subject& subject) {
    argument.beginStructure();
    argument >> subject.kind >> subject.details;
    argument.endStructure();
    return argument;
}

// The wait for an answer covers an administrator typing a password.
constexpr int kAuthorityTimeoutMs = 5 * 60 * 1000;
constexpr quint32 kAllowUserInteraction = 1u;

}  // namespace

PolkitCheck::Answer PolkitCheck::check(const QString& busName, const QString& action,
                                       bool mayAskUser) {
    static const bool registered = [] {
        qDBusRegisterMetaType<Subject>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
        return true;
    }();
    Q_UNUSED(registered);
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.PolicyKit1"),
                                       QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
                                       QStringLiteral("org.freedesktop.PolicyKit1.Authority"),
                                       QStringLiteral("CheckAuthorization"));
    const Subject subject{QStringLiteral("system-bus-name"),
                          {{QStringLiteral("name"), QVariant::fromValue(busName)}}};
    call << QVariant::fromValue(subject) << action << QVariant::fromValue(QMap<QString, QString>())
         << (mayAskUser ? kAllowUserInteraction : 0u) << QString();
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kAuthorityTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return Answer::Refused;
    // (bba{ss}): authorised, challenge, details.
    const QDBusArgument result = reply.arguments().constFirst().value<QDBusArgument>();
    bool isAuthorized = false;
    bool isChallenge = false;
    QMap<QString, QString> details;
    result.beginStructure();
    result >> isAuthorized >> isChallenge >> details;
    result.endStructure();
    if (isAuthorized) return Answer::Authorized;
    return isChallenge ? Answer::NeedsAuthentication : Answer::Refused;
}

}  // namespace vemo::helper
