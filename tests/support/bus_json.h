#pragma once
// Bus arguments as JSON, between the polkit tests and the bus caller they run as other users:
// each value is an object of one member named for its D-Bus type ("s", "u", "a{sv}", ...), with
// the integers as text so that 64-bit values cross whole.

#include <QJsonValue>
#include <QString>
#include <QVariant>

namespace vemo::test {

// A type it has no name for is sent as {"?": type name}, which the other side refuses.
QJsonValue encodeBusArgument(const QVariant& value);
// The value, or an invalid one with *error saying what is wrong.
QVariant decodeBusArgument(const QJsonValue& value, QString* error);

}  // namespace vemo::test
