#include "platform/tray/tray_host_watch.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <cstdlib>

namespace vemo::platform {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

xcb_connection_t* xConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The screen the display name picks (":0.1" is screen 1), as xcb_connect chose it for Qt.
int defaultScreenNumber() {
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen)) screen = 0;
    std::free(host);
    return screen;
}

xcb_window_t selectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return owner;
}

}  // namespace

TrayHostWatch::TrayHostWatch(const QDBusConnection& bus, QObject* parent) : QObject(parent) {
    auto* watcher = new QDBusServiceWatcher(kWatcherService, bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayHostWatch::changed,
            Qt::QueuedConnection);
    // A watcher that starts before its panel has no host yet; the host's arrival is its own
    // signal, not an owner change.
    QDBusConnection(bus).connect(kWatcherService, kWatcherPath, kWatcherService,
                                 QStringLiteral("StatusNotifierHostRegistered"), this,
                                 SIGNAL(changed()));
    QDBusConnection(bus).connect(kWatcherService, kWatcherPath, kWatcherService,
                                 QStringLiteral("StatusNotifierHostUnregistered"), this,
                                 SIGNAL(changed()));

    xcb_connection_t* connection = xConnection();
    if (!connection) return;
    managerAtom_ = internAtom(connection, "MANAGER");
    selectionAtom_ =
        internAtom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(defaultScreenNumber()));
    if (!managerAtom_ || !selectionAtom_) return;
    followXTrayOwner();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TrayHostWatch::~TrayHostWatch() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Runs before Qt's own handling of the event: the news is passed on queued, once Qt's tray
// tracker has seen the same event.
bool TrayHostWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* manager = static_cast<const xcb_client_message_event_t*>(message);
            if (manager->type == managerAtom_ && manager->format == 32 &&
                manager->data.data32[1] == selectionAtom_)
                QMetaObject::invokeMethod(this, &TrayHostWatch::xTrayChanged, Qt::QueuedConnection);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
            if (owner_ && destroyed->window == owner_) {
                owner_ = XCB_WINDOW_NONE;
                QMetaObject::invokeMethod(this, &TrayHostWatch::xTrayChanged, Qt::QueuedConnection);
            }
            break;
        }
        default:
            break;
    }
    return false;
}

void TrayHostWatch::xTrayChanged() {
    followXTrayOwner();
    emit changed();
}

// The host's window is watched for its end (StructureNotify brings its DestroyNotify). A window
// that is gone before its mask is set sends no DestroyNotify: the owner is asked again once the
// mask is in place, and the error of the late mask is dropped, the second answer telling.
void TrayHostWatch::followXTrayOwner() {
    xcb_connection_t* connection = xConnection();
    if (!connection) return;
    constexpr int kTries = 3;
    owner_ = selectionOwner(connection, selectionAtom_);
    for (int tried = 0; owner_ && tried < kTries; ++tried) {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        const xcb_void_cookie_t cookie =
            xcb_change_window_attributes_checked(connection, owner_, XCB_CW_EVENT_MASK, &mask);
        xcb_discard_reply(connection, cookie.sequence);
        const xcb_window_t confirmed = selectionOwner(connection, selectionAtom_);
        if (confirmed == owner_) return;
        owner_ = confirmed;
    }
}

}  // namespace vemo::platform
