#include "core/dns_choice.h"

#include "core/registry_cursor.h"

namespace vemo {

QString storedDnsChoice(platform::Registry* registry) {
    RegistryCursor reg(registry);
    reg.setRoot(stored::userRoot);
    reg.openKey(stored::userKey, false);
    reg.setName(stored::dnsChoiceIndex);
    const QString index = reg.readString();
    // Choice 1 (and none) keeps the adapters' own servers.
    if (index.isEmpty() || index == QStringLiteral("1")) return {};
    reg.setName(stored::dnsChoiceValue);
    return reg.readString();
}

}  // namespace vemo
