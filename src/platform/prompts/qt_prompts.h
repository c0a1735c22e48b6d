#pragma once
// Prompts of the running program: Qt message boxes (plain text), and balloons: on the tray
// icon while a tray shows it, else as desktop notifications.

#include <QPointer>
#include <memory>

#include "platform/prompts/prompts.h"
#include "platform/tray/tray.h"

class QDBusConnection;

namespace vemo::platform {

class DesktopNotifications;

class QtPrompts : public Prompts {
  public:
    // Desktop notifications on the session bus.
    QtPrompts();
    // ... on this bus.
    explicit QtPrompts(const QDBusConnection& notificationBus);
    ~QtPrompts() override;

    PromptButton message(QWidget* parent, PromptIcon icon, const QString& caption,
                         const QString& text, const QList<PromptButton>& buttons) override;
    void balloon(const QString& title, const QString& text, PromptIcon icon,
                 int timeoutMs) override;

    // Balloons go to this tray icon while it is shown.
    void setTray(Tray* tray) { tray_ = tray; }

  private:
    QPointer<Tray> tray_;
    std::unique_ptr<DesktopNotifications> notifications_;
};

}  // namespace vemo::platform
