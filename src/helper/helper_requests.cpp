#include "helper/helper_requests.h"

#include <QRegularExpression>
#include <QStringList>
#include <array>

#include "platform/dialer/outside_input.h"

namespace vemo::helper {

namespace {

constexpr qsizetype kMaxDeviceNameLength = 64;

const std::array<std::pair<const char*, platform::EncryptionType>, 4> kEncryptions = {{
    {"none", platform::EncryptionType::None},
    {"optional", platform::EncryptionType::Optional},
    {"require", platform::EncryptionType::Require},
    {"require128", platform::EncryptionType::Require128Bit},
}};

bool hasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    return false;
}

using Flag = bool platform::EntryProperties::*;

// The field a boolean option sets; nullptr for a name that is not one.
Flag boolOption(const QString& name) {
    static const std::array<std::pair<const char*, Flag>, 9> kFlags = {{
        {"headerCompression", &platform::EntryProperties::headerCompression},
        {"softwareCompression", &platform::EntryProperties::softwareCompression},
        {"remoteDefaultGateway", &platform::EntryProperties::remoteDefaultGateway},
        {"idleDisconnect", &platform::EntryProperties::idleDisconnect},
        {"requireEncryptedPassword", &platform::EntryProperties::requireEncryptedPassword},
        {"allowPap", &platform::EntryProperties::allowPap},
        {"allowChap", &platform::EntryProperties::allowChap},
        {"allowMsChap", &platform::EntryProperties::allowMsChap},
        {"allowMsChap2", &platform::EntryProperties::allowMsChap2},
    }};
    for (const auto& [key, field] : kFlags)
        if (name == QLatin1String(key)) return field;
    return nullptr;
}

bool isString(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<QString>();
}

bool readOption(const QString& name, const QVariant& value, platform::EntryProperties& entry) {
    if (auto field = boolOption(name)) {
        if (value.metaType() != QMetaType::fromType<bool>()) return false;
        entry.*field = value.toBool();
        return true;
    }
    if (!isString(value)) return false;
    const QString text = value.toString();
    if (name == QLatin1String("protocol")) {
        if (text == QLatin1String("pptp"))
            entry.protocol = platform::TunnelProtocol::Pptp;
        else if (text == QLatin1String("l2tp"))
            entry.protocol = platform::TunnelProtocol::L2tp;
        else
            return false;
        return true;
    }
    if (name == QLatin1String("serverAddress")) {
        if (!isServerAddress(text)) return false;
        entry.serverAddress = text;
        return true;
    }
    if (name == QLatin1String("deviceName")) {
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
    return false;
}

}  // namespace

bool isIpv4Address(const QString& text) {
    static const QRegularExpression dotted(
        QStringLiteral("\\A(?:(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}"
                       "(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\z"));
    return dotted.match(text).hasMatch();
}

bool isServerAddress(const QString& text) {
    return platform::isHostNameOrIpv4(text);
}

bool isDnsServerList(const QString& text) {
    if (text.isEmpty()) return true;
    const QStringList servers = text.split(QLatin1Char(','));
    if (servers.size() > kMaxDnsServers) return false;
    for (const QString& server : servers)
        if (!isIpv4Address(server)) return false;
    return true;
}

bool isCredential(const QString& text) {
    return !text.isEmpty() && text.size() <= kMaxCredentialLength && !hasControlCharacter(text);
}

std::optional<platform::EntryProperties> entryFromOptions(const QVariantMap& options,
                                                          QString* refusal) {
    platform::EntryProperties entry = platform::defaultEntryProperties();
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        if (!readOption(it.key(), it.value(), entry)) {
            if (refusal)
                *refusal = QStringLiteral("entry option %1 refused").arg(it.key().left(64));
            return std::nullopt;
        }
    }
    if (entry.serverAddress.isEmpty()) {
        if (refusal) *refusal = QStringLiteral("entry option serverAddress missing");
        return std::nullopt;
    }
    return entry;
}

QVariantMap optionsOfEntry(const platform::EntryProperties& entry) {
    QVariantMap options;
    options.insert(QStringLiteral("protocol"), entry.protocol == platform::TunnelProtocol::Pptp
                                                   ? QStringLiteral("pptp")
                                                   : QStringLiteral("l2tp"));
    options.insert(QStringLiteral("serverAddress"), entry.serverAddress);
    options.insert(QStringLiteral("deviceName"), entry.deviceName);
    for (const auto& [key, type] : kEncryptions)
        if (entry.encryption == type)
            options.insert(QStringLiteral("encryption"), QString::fromLatin1(key));
    for (const char* key :
         {"headerCompression", "softwareCompression", "remoteDefaultGateway", "idleDisconnect",
          "requireEncryptedPassword", "allowPap", "allowChap", "allowMsChap", "allowMsChap2"})
        options.insert(QString::fromLatin1(key), entry.*boolOption(QString::fromLatin1(key)));
    return options;
}

}  // namespace vemo::helper
