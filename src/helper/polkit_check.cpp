/*
 * Puts authorisation questions to polkit over D-Bus and hands each answer to the callback given
 * with the question. Each check gets a number that keys its callback in pending_ and also forms
 * the cancellation id polkit knows it by. Whichever comes first, the answer or cancel(), takes the
 * callback out of pending_, so it runs at most once and a late reply finds nothing.
 */
#include "helper/polkit_check.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "helper/polkit_subject.h"

namespace vemo::helper {

namespace {

// A polkit subject: its kind and its details, (sa{sv}) on the bus.
const QString kAuthorityService = QStringLiteral("org.freedesktop.PolicyKit1");
const QString kAuthorityPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
const QString kAuthorityInterface = QStringLiteral("org.freedesktop.PolicyKit1.Authority");
constexpr quint32 kAllowUserInteraction = 1u;

// CheckAuthorization and CancelCheckAuthorization must carry the same text, or polkit cannot match
// the cancellation to its check.
QString cancellationId(quint64 id) {
    return QStringLiteral("vemoipclient-helper-%1").arg(id);
}

// (bba{ss}): authorised, challenge, details.
PolkitCheck::Answer answerOf(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return PolkitCheck::Answer::Refused;
    const QDBusArgument result = reply.arguments().constFirst().value<QDBusArgument>();
    // The signature is compared before reading, so a reply of another shape counts as a refusal
    // and is not unpacked into the wrong types.
    if (result.currentSignature() != QLatin1String("(bba{ss})"))
        return PolkitCheck::Answer::Refused;
    bool isAuthorized = false;
    bool isChallenge = false;
    QMap<QString, QString> details;
    result.beginStructure();
    result >> isAuthorized >> isChallenge >> details;
    result.endStructure();
    // Authorised wins over challenge: (true, false) gives Authorized, (false, true)
    // NeedsAuthentication and (false, false) Refused.
    if (isAuthorized) return PolkitCheck::Answer::Authorized;
    return isChallenge ? PolkitCheck::Answer::NeedsAuthentication : PolkitCheck::Answer::Refused;
}

}  // namespace

PolkitCheck::PolkitCheck(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    // Both types must be known to Qt's D-Bus layer before check() puts them into a message as
    // variants.
    qDBusRegisterMetaType<PolkitSubject>();
    qDBusRegisterMetaType<QMap<QString, QString>>();
}

PolkitCheck::~PolkitCheck() = default;

quint64 PolkitCheck::check(const QString& busName, const QString& action, bool mayAskUser,
                           Done done) {
    // Counted up before use, so the first id is 1 and 0 is not given to the first check.
    const quint64 id = ++lastId_;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kAuthorityService, kAuthorityPath, kAuthorityInterface,
                                       QStringLiteral("CheckAuthorization"));
    const PolkitSubject subject{QStringLiteral("system-bus-name"),
                                {{QStringLiteral("name"), QVariant::fromValue(busName)}}};
    call << QVariant::fromValue(subject) << action << QVariant::fromValue(QMap<QString, QString>())
         << (mayAskUser ? kAllowUserInteraction : 0u) << cancellationId(id);
    pending_.insert(id, std::move(done));
    // The watcher is a child of this object, so destroying the object drops the open calls and
    // their callbacks do not run.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kAnswerLimitMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, id](QDBusPendingCallWatcher* finished) { answered(id, finished); });
    return id;
}

void PolkitCheck::cancel(quint64 id) {
    // A check already answered or cancelled is no longer in pending_, so nothing is sent for it.
    if (pending_.remove(id) != 0) tellCancelled(id);
}

void PolkitCheck::tellCancelled(quint64 id) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kAuthorityService, kAuthorityPath, kAuthorityInterface,
                                       QStringLiteral("CancelCheckAuthorization"));
    call << cancellationId(id);
    // An authority that is not running has no open check to drop, so it is not started just for
    // this.
    call.setAutoStartService(false);
    // Its answer changes nothing here: the check is over for the helper either way.
    bus_.send(call);
}

void PolkitCheck::answered(quint64 id, QDBusPendingCallWatcher* watcher) {
    // Deleted later, not now: this runs inside the watcher's own signal, and its reply is still
    // read below.
    watcher->deleteLater();
    const auto found = pending_.constFind(id);
    if (found == pending_.constEnd()) return;
    // The callback is copied and its entry erased before it is called, so it may itself start or
    // cancel checks without disturbing this one.
    const Done done = *found;
    pending_.erase(found);
    const Answer answer = answerOf(watcher->reply());
    // A check the authority left unanswered is still open there (a prompt on the screen, say).
    if (watcher->isError() && watcher->error().type() == QDBusError::NoReply) tellCancelled(id);
    done(answer);
}

}  // namespace vemo::helper
