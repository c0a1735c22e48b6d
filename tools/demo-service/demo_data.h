#pragma once
// The demo accounts, areas and lines the service answers with, read from an INI file
// (tools/demo-service/demo-data.ini is the shipped one).

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace vemo::demo {

// Texts in the three reply languages: Simplified Chinese (no suffix), English ("_en"),
// Traditional Chinese ("_tw").
enum class Lang { Simplified = 0, English = 1, Traditional = 2 };
using Texts = std::array<QString, 3>;
inline const QString& textIn(const Texts& texts, Lang lang) {
    return texts[static_cast<int>(lang)];
}

struct DemoAccount {
    QString user;
    QString password;
    QString state;  // "normal", "expire" or "useup": what usercheck answers
    // What datecheck answers while the account is in use: "normal" (the days left), "expire",
    // "useup" or "error". Defaults to state, so an account can log in and fail later.
    QString validity;
    // statuscheck answers the limit answer at every report of this account.
    bool overLimit = false;
    int days = 30;
    Texts info;  // the account information usercheck answers
};

struct DemoArea {
    QString id;
    Texts names;
};

struct DemoLine {
    QString areaId;
    Texts names;
    QString address;  // dotted IPv4, sent encoded
    QString rate;
    QString l2tp;
    QString kind;
    // How ipcheck answers for this line: "own", "issued" (user and password), "issued-user"
    // (user only; the account password), "unknown" (no user can be read from the answer).
    QString ipCheck;
    QString dialUser;
    QString dialPassword;
};

struct DemoData {
    int sessionLimit = 2;
    int sessionWindowSeconds = 600;
    QString directIp = QStringLiteral("127.0.0.1");
    QString updateMode = QStringLiteral("1");
    QString changeIpFlag = QStringLiteral("1");
    bool registrationOpen = true;
    int newAccountDays = 30;
    std::vector<DemoAccount> accounts;
    std::vector<DemoArea> areas;
    std::vector<DemoLine> lines;
};

// Nothing and *error ("FILE: section [x]: ...") when the file cannot be read or is not valid.
std::optional<DemoData> loadDemoData(const QString& path, QString* error);

}  // namespace vemo::demo
