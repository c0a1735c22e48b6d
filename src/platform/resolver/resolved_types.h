#pragma once
// D-Bus shapes of systemd-resolved's per-link DNS calls: a(iay) = (address family, bytes).

#include <QByteArray>
#include <QDBusArgument>
#include <QList>
#include <QMetaType>

namespace vemo::platform {

struct ResolvedDnsAddress {
    qint32 family = 0;
    QByteArray address;
};
using ResolvedDnsList = QList<ResolvedDnsAddress>;

inline QDBusArgument& operator<<(QDBusArgument& arg, const ResolvedDnsAddress& a) {
    arg.beginStructure();
    arg << a.family << a.address;
    arg.endStructure();
    return arg;
}

inline const QDBusArgument& operator>>(const QDBusArgument& arg, ResolvedDnsAddress& a) {
    arg.beginStructure();
    arg >> a.family >> a.address;
    arg.endStructure();
    return arg;
}

// Registers the types with QtDBus (idempotent).
void registerResolvedTypes();

inline const char* const kResolvedService = "org.freedesktop.resolve1";
inline const char* const kResolvedPath = "/org/freedesktop/resolve1";
inline const char* const kResolvedManager = "org.freedesktop.resolve1.Manager";
inline const char* const kResolvedLink = "org.freedesktop.resolve1.Link";

}  // namespace vemo::platform

Q_DECLARE_METATYPE(vemo::platform::ResolvedDnsAddress)
Q_DECLARE_METATYPE(vemo::platform::ResolvedDnsList)
