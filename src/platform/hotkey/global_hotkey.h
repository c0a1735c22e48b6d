#pragma once
// A key that works for the client whichever window has the focus. On X11 the key is grabbed on
// the root window (with and without Num Lock and Caps Lock, which X counts as modifiers);
// elsewhere nothing is grabbed and registering reports that the key is unavailable.

#include <QObject>
#include <memory>

struct xcb_connection_t;

namespace vemo::platform {

class GlobalHotkey : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    // Grabs the key with the Windows virtual-key code (F6 to F12, Home, End), without modifiers,
    // in place of the one grabbed before. False when it cannot be grabbed.
    virtual bool registerKey(quint32 virtualKey) = 0;
    // Lets the grabbed key go (nothing when none is grabbed).
    virtual void unregisterKey() = 0;
    virtual bool available() const = 0;

  signals:
    void pressed();
};

// The X11 key grab when the application runs on X11, else a hotkey that is never available.
std::unique_ptr<GlobalHotkey> makeGlobalHotkey(QObject* parent = nullptr);

// The key grab on the root window of connection's first screen; the connection must outlive it
// and its events reach the application's native event filters.
std::unique_ptr<GlobalHotkey> makeX11Hotkey(xcb_connection_t* connection,
                                            QObject* parent = nullptr);

// The X keysym of a virtual-key code the client registers; 0 for any other code.
quint32 keysymOfVirtualKey(quint32 virtualKey);

}  // namespace vemo::platform
