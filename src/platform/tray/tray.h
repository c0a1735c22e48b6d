#pragma once
// Tray icon layer: the icon with its hint, its connected or not-connected look and its menu,
// balloons, and the left click that restores the main window. Where the desktop has no tray
// the icon stays invisible and balloons are dropped; an enabled icon appears once a tray comes
// up (a panel started after the client).

#include <QObject>
#include <QString>
#include <memory>

#include "platform/prompts/prompts.h"

class QMenu;

namespace vemo::platform {

class Tray : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    // Whether the desktop shows tray icons at all.
    virtual bool available() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    // Whether the icon is on a tray now, so that a click on it can bring a hidden window back.
    virtual bool shown() const = 0;
    virtual void setHint(const QString& hint) = 0;
    virtual QString hint() const = 0;
    // Whether the icon shows the tunnel up. A tray without looks of its own ignores it.
    virtual void setConnected(bool connected) { (void)connected; }
    virtual bool showsConnected() const { return false; }
    virtual void setMenu(QMenu* menu) = 0;
    virtual void showBalloon(const QString& title, const QString& text, PromptIcon icon,
                             int timeoutMs) = 0;

  signals:
    void leftClicked();
};

// The tray icon of the desktop session.
Tray* createSystemTray(QObject* parent);

}  // namespace vemo::platform
