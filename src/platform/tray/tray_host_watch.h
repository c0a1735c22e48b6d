#pragma once
// Tells when a tray host may have come or gone, from the events the hosts themselves cause:
// the owner of org.kde.StatusNotifierWatcher on the session bus changing (and the watcher's
// hosts registering), and on X the owner of the _NET_SYSTEM_TRAY_S<screen> selection
// announcing itself (a MANAGER client message on the root window) or its window being
// destroyed. Nothing is polled: an idle desktop costs the client no wake-up.

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QObject>
#include <cstdint>

namespace vemo::platform {

class TrayHostWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    // Watches the hosts of this bus (the session bus, where Qt puts its StatusNotifierItem)
    // and, on the xcb platform, of the X display.
    explicit TrayHostWatch(const QDBusConnection& bus, QObject* parent = nullptr);
    ~TrayHostWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  signals:
    // Emitted once the event is handled by Qt too, so that Qt's own answer to "is there a
    // tray?" is up to date in a slot connected directly.
    void changed();

  private:
    void xTrayChanged();
    void followXTrayOwner();

    // The X side; all zero off X.
    std::uint32_t managerAtom_ = 0;
    std::uint32_t selectionAtom_ = 0;
    std::uint32_t owner_ = 0;  // the window of the tray host now, whose end is watched
};

}  // namespace vemo::platform
