/*
 * Turns a map of named options into an EntryProperties and back. Reading starts from the defaults
 * and passes each option through one checker, which tries the boolean flags first and the text
 * options after them; the first refusal discards the whole entry. Writing looks names up in the
 * same flag and encryption tables, so both directions agree on them.
 */
#include "platform/helperbus/entry_options.h"

#include <array>

#include "platform/dialer/outside_input.h"

namespace vemo::platform {

namespace {

constexpr qsizetype kMaxDeviceNameLength = 64;

const std::array<std::pair<const char*, EncryptionType>, 4> kEncryptions = {{
    {"none", EncryptionType::None},
    {"optional", EncryptionType::Optional},
    {"require", EncryptionType::Require},
    {"require128", EncryptionType::Require128Bit},
}};

using Flag = bool EntryProperties::*;

// The field a boolean option sets; nullptr for a name that is not one.
Flag boolOption(const QString& name) {
    // A flag added here is accepted on reading, but is written out only once its name is also in
    // the list in optionsOfEntry.
    static const std::array<std::pair<const char*, Flag>, 9> kFlags = {{
        {"headerCompression", &EntryProperties::headerCompression},
        {"softwareCompression", &EntryProperties::softwareCompression},
        {"remoteDefaultGateway", &EntryProperties::remoteDefaultGateway},
        {"idleDisconnect", &EntryProperties::idleDisconnect},
        {"requireEncryptedPassword", &EntryProperties::requireEncryptedPassword},
        {"allowPap", &EntryProperties::allowPap},
        {"allowChap", &EntryProperties::allowChap},
        {"allowMsChap", &EntryProperties::allowMsChap},
        {"allowMsChap2", &EntryProperties::allowMsChap2},
    }};
    for (const auto& [key, field] : kFlags)
        if (name == QLatin1String(key)) return field;
    return nullptr;
}

bool isString(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<QString>();
}

bool readOption(const QString& name, const QVariant& value, EntryProperties& entry) {
    if (auto field = boolOption(name)) {
        // The type must match exactly, because toBool() would convert other types: an integer 1 is
        // refused here rather than read as true.
        if (value.metaType() != QMetaType::fromType<bool>()) return false;
        entry.*field = value.toBool();
        return true;
    }
    if (!isString(value)) return false;
    const QString text = value.toString();
    if (name == QLatin1String("protocol")) {
        if (text == QLatin1String("pptp"))
            entry.protocol = TunnelProtocol::Pptp;
        else if (text == QLatin1String("l2tp"))
            entry.protocol = TunnelProtocol::L2tp;
        else
            return false;
        return true;
    }
    if (name == QLatin1String("serverAddress")) {
        if (!isHostNameOrIpv4(text)) return false;
        entry.serverAddress = text;
        return true;
    }
    if (name == QLatin1String("deviceName")) {
        // The length counts UTF-16 units: 64 pass, 65 are refused.
        if (text.size() > kMaxDeviceNameLength || hasControlCharacter(text)) return false;
        entry.deviceName = text;
        return true;
    }
    if (name == QLatin1String("encryption")) {
        for (const auto& [key, type] : kEncryptions) {
            if (text == QLatin1String(key)) {
                entry.encryption = type;
                return true;
            }
        }
    }
    // Reached by an unknown name and by an encryption word that is not in the table.
    return false;
}

}  // namespace

std::optional<EntryProperties> entryFromOptions(const QVariantMap& options, QString* refusal) {
    EntryProperties entry = defaultEntryProperties();
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        // The map iterates in key order, so with both "allowPap" and "protocol" bad, the refusal
        // names "allowPap".
        if (!readOption(it.key(), it.value(), entry)) {
            if (refusal)
                *refusal = QStringLiteral("entry option %1 refused").arg(it.key().left(64));
            return std::nullopt;
        }
    }
    // The loop sees only options that are present, so a left-out address shows up only here, on
    // the finished entry.
    if (entry.serverAddress.isEmpty()) {
        if (refusal) *refusal = QStringLiteral("entry option serverAddress missing");
        return std::nullopt;
    }
    return entry;
}

QVariantMap optionsOfEntry(const EntryProperties& entry) {
    QVariantMap options;
    options.insert(QStringLiteral("protocol"), entry.protocol == TunnelProtocol::Pptp
                                                   ? QStringLiteral("pptp")
                                                   : QStringLiteral("l2tp"));
    options.insert(QStringLiteral("serverAddress"), entry.serverAddress);
    options.insert(QStringLiteral("deviceName"), entry.deviceName);
    // A value without a table row would add no option, and the reader would then keep its default.
    for (const auto& [key, type] : kEncryptions)
        if (entry.encryption == type)
            options.insert(QStringLiteral("encryption"), QString::fromLatin1(key));
    // Each name here must also be in boolOption's table: for any other it returns nullptr, and
    // applying a null member pointer is undefined behaviour.
    for (const char* key :
         {"headerCompression", "softwareCompression", "remoteDefaultGateway", "idleDisconnect",
          "requireEncryptedPassword", "allowPap", "allowChap", "allowMsChap", "allowMsChap2"})
        options.insert(QString::fromLatin1(key), entry.*boolOption(QString::fromLatin1(key)));
    return options;
}

}  // namespace vemo::platform
