/*
 * Turns a stored registry string into a combo index, keeping a choice that was never saved apart
 * from one that cannot be read.
 */
#include "lines/saved_choice.h"

#include "lines/stored_names.h"
#include "platform/registry/registry.h"

namespace vemo {

std::optional<int> savedComboIndex(platform::Registry* registry, const QString& name) {
    if (!registry) return 0;
    const auto value = registry->readValue(stored::machineRoot, stored::machineKey, name);
    if (!value) return 0;
    if (value->type != platform::RegValue::Type::String) return std::nullopt;
    // Tested before the parse, which would accept "-1" and return a negative index.
    if (value->text == QLatin1String("-1")) return 0;
    bool isInteger = false;
    const int index = value->text.toInt(&isInteger, 10);
    return isInteger ? std::optional<int>(index) : std::nullopt;
}

}  // namespace vemo
