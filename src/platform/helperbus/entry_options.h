#pragma once
// A phonebook entry as it travels to the helper: a map of a fixed set of options.

#include <QString>
#include <QVariantMap>
#include <optional>

#include "platform/dialer/dialer.h"

namespace vemo::platform {

// The entry a caller describes with a fixed set of options:
//   "protocol" "pptp" | "l2tp", "serverAddress" (isHostNameOrIpv4), "deviceName" (up to 64
//   printable characters), "encryption" "none" | "optional" | "require" | "require128",
//   and the booleans "headerCompression", "softwareCompression", "remoteDefaultGateway",
//   "idleDisconnect", "requireEncryptedPassword", "allowPap", "allowChap", "allowMsChap",
//   "allowMsChap2".
// Options left out keep defaultEntryProperties(). Nothing, with *refusal naming the option,
// for an unknown option, a value of the wrong type or a value outside its set.
std::optional<EntryProperties> entryFromOptions(const QVariantMap& options, QString* refusal);
// The options of an entry, as entryFromOptions reads them.
QVariantMap optionsOfEntry(const EntryProperties& entry);

}  // namespace vemo::platform
