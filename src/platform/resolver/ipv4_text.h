#pragma once
// Strict dotted IPv4 text, as resolver lists may hold it.

#include <QString>
#include <QStringList>

namespace vemo::platform {

bool isIpv4Text(const QString& text);
// Splits a server list on "," and white space; nullopt-like false when an entry is not an
// IPv4 address.
bool parseServerList(const QString& text, QStringList* servers);

}  // namespace vemo::platform
