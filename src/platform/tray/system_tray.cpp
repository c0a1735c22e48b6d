#include <QDBusConnection>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include "platform/tray/tray.h"
#include "platform/tray/tray_host_watch.h"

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

// The product's shield, drawn for each size a tray asks for, with the badge of the state.
QIcon stateIcon(bool connected) {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addFile(
            QStringLiteral(":/icons/tray-%1-%2.png")
                .arg(connected ? QLatin1String("connected") : QLatin1String("disconnected"))
                .arg(size),
            QSize(size, size));
    return icon;
}

class SystemTray : public Tray {
  public:
    explicit SystemTray(QObject* parent)
        : Tray(parent), icon_(this), hosts_(QDBusConnection::sessionBus(), this) {
        icon_.setIcon(stateIcon(false));
        connect(&icon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) emit leftClicked();
                });
        connect(&hosts_, &TrayHostWatch::changed, this, &SystemTray::hostsChanged);
        available_ = QSystemTrayIcon::isSystemTrayAvailable();
    }

    // Qt's answer costs a bus round trip where the icon goes over D-Bus: it is asked once and
    // again only when a host comes or goes.
    bool available() const override { return available_; }
    void setEnabled(bool on) override {
        enabled_ = on;
        followTray();
    }
    bool enabled() const override { return enabled_; }
    bool shown() const override { return enabled_ && icon_.isVisible() && available_; }
    bool showsConnected() const override { return connected_; }
    void setConnected(bool connected) override {
        if (connected == connected_) return;
        connected_ = connected;
        icon_.setIcon(stateIcon(connected));
    }
    void setHint(const QString& hint) override { icon_.setToolTip(hint); }
    QString hint() const override { return icon_.toolTip(); }
    void setMenu(QMenu* menu) override { icon_.setContextMenu(menu); }
    void showBalloon(const QString& title, const QString& text, PromptIcon icon,
                     int timeoutMs) override {
        if (!shown() || !QSystemTrayIcon::supportsMessages()) return;
        icon_.showMessage(title, text, trayIcon(icon), timeoutMs);
    }

  private:
    void hostsChanged() {
        available_ = QSystemTrayIcon::isSystemTrayAvailable();
        followTray();
    }

    // The icon is made visible only while a tray is there, and hidden when it goes, so that a
    // tray that comes (back) later gets the icon added afresh.
    void followTray() {
        const bool wanted = enabled_ && available_;
        if (icon_.isVisible() != wanted) icon_.setVisible(wanted);
    }

    QSystemTrayIcon icon_;
    TrayHostWatch hosts_;
    bool available_ = false;
    bool enabled_ = false;
    bool connected_ = false;
};

}  // namespace

Tray* createSystemTray(QObject* parent) {
    return new SystemTray(parent);
}

}  // namespace vemo::platform
