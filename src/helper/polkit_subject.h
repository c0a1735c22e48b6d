#pragma once
// A polkit subject as the authority's methods take it: its kind ("system-bus-name",
// "unix-process", ...) and its details, (sa{sv}) on the bus.

#include <QDBusArgument>
#include <QString>
#include <QVariantMap>

namespace vemo::helper {

struct PolkitSubject {
    QString kind;
    QVariantMap details;
};

inline QDBusArgument& operator<<(QDBusArgument& argument, const PolkitSubject& subject) {
    argument.beginStructure();
    argument << subject.kind << subject.details;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, PolkitSubject& subject) {
    argument.beginStructure();
    argument >> subject.kind >> subject.details;
    argument.endStructure();
    return argument;
}

}  // namespace vemo::helper

Q_DECLARE_METATYPE(vemo::helper::PolkitSubject)
