#pragma once
// Desktop notifications: org.freedesktop.Notifications on the session bus, which shows a
// balloon where no tray icon could. Every call is asynchronous, so that a missing, slow or
// hung service never holds up the window; a notice the service does not take is dropped.

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "platform/prompts/prompts.h"

namespace vemo::platform {

class DesktopNotifications : public QObject {
    Q_OBJECT
  public:
    // On the session bus.
    explicit DesktopNotifications(QObject* parent = nullptr);
    explicit DesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);

    // title as the summary, text shown as plain text, for timeoutMs as a tray balloon would.
    void notify(const QString& title, const QString& text, PromptIcon icon, int timeoutMs);

  signals:
    // The service did not answer (none is running, or it failed): the notices waiting for it
    // are dropped; the next notice asks again.
    void unavailable(const QString& reason);

  private:
    struct Notice {
        QString title;
        QString text;
        PromptIcon icon = PromptIcon::None;
        int timeoutMs = -1;
    };
    void askCapabilities();
    void capabilitiesAnswered(const QDBusPendingCall& call);
    void send(const Notice& notice);

    QDBusConnection bus_;
    // Whether the service reads the body as markup (its "body-markup" capability), once
    // known; a different service (its owner changed) is asked again.
    std::optional<bool> markup_;
    bool asking_ = false;
    QList<Notice> waiting_;  // until the capabilities are known
};

}  // namespace vemo::platform
