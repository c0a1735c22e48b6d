#pragma once
// The DNS servers the user chose for connections, as the settings store them under the user key
// (userRoot, userKey). Stored hives of earlier runs depend on these spellings, so they never
// change.

#include <QString>

#include "core/stored_names.h"

namespace vemo {

namespace platform {
class Registry;
}

namespace stored {
inline const QString dnsChoiceIndex = QStringLiteral("selectdnsindex");
inline const QString dnsChoiceValue = QStringLiteral("selectdnsvalue");
}  // namespace stored

// The chosen servers as stored, "" when the choice keeps the adapters' own servers (choice 1, or
// none). Raises platform::RegistryError where the stored value has the wrong type.
QString storedDnsChoice(platform::Registry* registry);

}  // namespace vemo
