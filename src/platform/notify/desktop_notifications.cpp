#include "platform/notify/desktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>
#include <QVariantMap>
#include <utility>

namespace vemo::platform {

namespace {

Q_LOGGING_CATEGORY(notifyLog, "vemoipclient.notify")

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kAppName = QStringLiteral("vemoipclient");
// The installed desktop entry, by which the desktop finds the product's icon and name.
const QString kDesktopEntry = QStringLiteral("org.vemoipclient.client");
// A service that takes longer has failed the user already; its answer is not waited for.
constexpr int kCallMs = 10000;
// Notices kept while the first answer of the service is awaited.
constexpr int kMostWaiting = 16;

QString iconName(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Information:
            return QStringLiteral("dialog-information");
        case PromptIcon::Warning:
            return QStringLiteral("dialog-warning");
        case PromptIcon::Error:
            return QStringLiteral("dialog-error");
        case PromptIcon::Question:
            return QStringLiteral("dialog-question");
        case PromptIcon::None:
            break;
    }
    return kAppName;
}

// The body of a service with "body-markup" is parsed as its small XML-like markup: the three
// characters that start markup or entities are written as entities, so the text reads as
// given. A service without it shows the body as it is.
QString bodyText(const QString& text, bool markup) {
    if (!markup) return text;
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            escaped += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QLatin1String("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

}  // namespace

DesktopNotifications::DesktopNotifications(QObject* parent)
    : DesktopNotifications(QDBusConnection::sessionBus(), parent) {}

DesktopNotifications::DesktopNotifications(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
    auto* owner =
        new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { markup_.reset(); });
}

void DesktopNotifications::notify(const QString& title, const QString& text, PromptIcon icon,
                                  int timeoutMs) {
    if (!bus_.isConnected()) {
        qCDebug(notifyLog) << "no session bus: notice dropped:" << title;
        return;
    }
    const Notice notice{title, text, icon, timeoutMs < 0 ? -1 : timeoutMs};
    if (markup_) {
        send(notice);
        return;
    }
    if (waiting_.size() < kMostWaiting) waiting_.append(notice);
    askCapabilities();
}

void DesktopNotifications::askCapabilities() {
    if (asking_) return;
    asking_ = true;
    const QDBusMessage question = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                                 QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(question, kCallMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                capabilitiesAnswered(*call);
            });
}

// The notices waiting for the answer are sent, or without one dropped: the next notice asks
// again (the service may be started by then).
void DesktopNotifications::capabilitiesAnswered(const QDBusPendingCall& call) {
    asking_ = false;
    const QList<Notice> waiting = std::exchange(waiting_, {});
    const QDBusPendingReply<QStringList> reply = call;
    if (reply.isError()) {
        qCWarning(notifyLog) << "desktop notifications unavailable:" << reply.error().message();
        emit unavailable(reply.error().message());
        return;
    }
    markup_ = reply.value().contains(QLatin1String("body-markup"));
    for (const Notice& notice : waiting) send(notice);
}

void DesktopNotifications::send(const Notice& notice) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry}};
    call << kAppName << uint(0) << iconName(notice.icon) << notice.title
         << bodyText(notice.text, markup_.value_or(false)) << QStringList() << hints
         << qint32(notice.timeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher* c) {
        c->deleteLater();
        if (c->isError()) qCWarning(notifyLog) << "notice not shown:" << c->error().message();
    });
}

}  // namespace vemo::platform
