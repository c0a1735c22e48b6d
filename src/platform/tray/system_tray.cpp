#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

#include "platform/tray/tray.h"

namespace vemo::platform {

namespace {

QSystemTrayIcon::MessageIcon trayIcon(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Information:
        case PromptIcon::Question:
            return QSystemTrayIcon::Information;
        case PromptIcon::Warning:
            return QSystemTrayIcon::Warning;
        case PromptIcon::Error:
            return QSystemTrayIcon::Critical;
        case PromptIcon::None:
            break;
    }
    return QSystemTrayIcon::NoIcon;
}

class SystemTray : public Tray {
  public:
    explicit SystemTray(QObject* parent) : Tray(parent), icon_(this) {
        icon_.setIcon(QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon));
        connect(&icon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) emit leftClicked();
                });
    }

    bool available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void setEnabled(bool on) override {
        enabled_ = on;
        if (available()) icon_.setVisible(on);
    }
    bool enabled() const override { return enabled_; }
    void setHint(const QString& hint) override { icon_.setToolTip(hint); }
    QString hint() const override { return icon_.toolTip(); }
    void setMenu(QMenu* menu) override { icon_.setContextMenu(menu); }
    void showBalloon(const QString& title, const QString& text, PromptIcon icon,
                     int timeoutMs) override {
        if (!enabled_ || !available() || !QSystemTrayIcon::supportsMessages()) return;
        icon_.showMessage(title, text, trayIcon(icon), timeoutMs);
    }

  private:
    QSystemTrayIcon icon_;
    bool enabled_ = false;
};

}  // namespace

Tray* createSystemTray(QObject* parent) {
    return new SystemTray(parent);
}

}  // namespace vemo::platform
