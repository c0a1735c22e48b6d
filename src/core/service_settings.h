#pragma once
// The account service's fixed values, read from one INI file shared with the demo service.

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

namespace vemo {

struct ServiceSettings {
    // [servers], each host:port
    QString discovery;
    QString fallback;
    QString banner;
    QString registration;
    QString recharge;
    // [tokens]
    QString userSalt;      // 4 characters
    QString passwordSalt;  // 5
    QString sessionSalt1;  // 7
    QString sessionSalt2;  // 7
    QString checkSalt;     // 3
    // [replies]
    QString ownCredentials;  // 32 characters
    QString separator1;      // 32 lowercase hex digits
    QString separator2;      // 32 lowercase hex digits
    QString limitAnswer;     // 32 lowercase hex digits
    // [codecs]
    std::array<int, 3> addressSchedule{};
    std::array<int, 4> passwordSchedule{};
    int passwordDrop = 0;
};

// Reads and validates the file. On failure returns nothing and sets error to one line naming
// the file and the offending line, e.g. "service.ini:12: user_salt must have 4 characters".
std::optional<ServiceSettings> loadServiceSettings(const QString& path, QString* error);
// The same over the file's bytes; name stands for the file in the error.
std::optional<ServiceSettings> parseServiceSettings(const QByteArray& bytes, const QString& name,
                                                    QString* error);

}  // namespace vemo
