#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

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

// How often an enabled icon looks for a tray that came or went (a panel started or restarted).
constexpr int kTrayWatchMs = 2000;

class SystemTray : public Tray {
  public:
    explicit SystemTray(QObject* parent) : Tray(parent), icon_(this) {
        icon_.setIcon(QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon));
        connect(&icon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) emit leftClicked();
                });
        watch_.setInterval(kTrayWatchMs);
        connect(&watch_, &QTimer::timeout, this, &SystemTray::followTray);
    }

    bool available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void setEnabled(bool on) override {
        enabled_ = on;
        if (on)
            watch_.start();
        else
            watch_.stop();
        followTray();
    }
    bool enabled() const override { return enabled_; }
    bool shown() const override { return enabled_ && icon_.isVisible() && available(); }
    void setHint(const QString& hint) override { icon_.setToolTip(hint); }
    QString hint() const override { return icon_.toolTip(); }
    void setMenu(QMenu* menu) override { icon_.setContextMenu(menu); }
    void showBalloon(const QString& title, const QString& text, PromptIcon icon,
                     int timeoutMs) override {
        if (!shown() || !QSystemTrayIcon::supportsMessages()) return;
        icon_.showMessage(title, text, trayIcon(icon), timeoutMs);
    }

  private:
    // The icon is made visible only while a tray is there, and hidden when it goes, so that a
    // tray that comes (back) later gets the icon added afresh.
    void followTray() {
        const bool wanted = enabled_ && available();
        if (icon_.isVisible() != wanted) icon_.setVisible(wanted);
    }

    QSystemTrayIcon icon_;
    QTimer watch_;
    bool enabled_ = false;
};

}  // namespace

Tray* createSystemTray(QObject* parent) {
    return new SystemTray(parent);
}

}  // namespace vemo::platform
