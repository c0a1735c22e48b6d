#pragma once
// D-Bus shapes of systemd-resolved's per-link DNS calls: a(iay) = (address family, bytes) for
// servers, a(sb) = (domain, routing only) for domains.

#include <QByteArray>
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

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

// A domain of a link: with routeOnly it only routes the queries below it to the link (written
// "~domain" in resolved's own tools) and is never a search suffix. "." with routeOnly routes
// every query.
struct ResolvedDomain {
    QString domain;
    bool routeOnly = false;
};
using ResolvedDomainList = QList<ResolvedDomain>;

inline QDBusArgument& operator<<(QDBusArgument& arg, const ResolvedDomain& d) {
    arg.beginStructure();
    arg << d.domain << d.routeOnly;
    arg.endStructure();
    return arg;
}

inline const QDBusArgument& operator>>(const QDBusArgument& arg, ResolvedDomain& d) {
    arg.beginStructure();
    arg >> d.domain >> d.routeOnly;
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
Q_DECLARE_METATYPE(vemo::platform::ResolvedDomain)
Q_DECLARE_METATYPE(vemo::platform::ResolvedDomainList)
