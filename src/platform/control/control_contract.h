#pragma once
// The running client's bus contract (config/dbus/org.vemoipclient.Client1.xml) as both sides
// use it: its names on the session bus, its errors and what Status answers.

#include <QString>
#include <QtGlobal>

namespace vemo::platform {

inline const QString kControlService = QStringLiteral("org.vemoipclient.Client1");
inline const QString kControlPath = QStringLiteral("/org/vemoipclient/Client1");
inline const QString kControlInterface = QStringLiteral("org.vemoipclient.Client1");
// A caller of another user than the client's.
inline const QString kControlErrorNotAuthorized =
    QStringLiteral("org.vemoipclient.Client1.Error.NotAuthorized");
// NextLine of a client with no line up or being dialed: there is no line to change from.
inline const QString kControlErrorNoLine = QStringLiteral("org.vemoipclient.Client1.Error.NoLine");

// The connection of the moment, as the helper's State tells it.
struct ControlStatus {
    bool connected = false;
    QString line;           // the current line's name
    QString interfaceName;  // the tunnel's interface; "" when not known
    qint64 upSince = 0;     // seconds since the epoch when the tunnel came up; 0 when down
};

}  // namespace vemo::platform
