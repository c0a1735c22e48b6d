/*
 * Turns INI bytes into checked service settings in two passes. parseIni() first splits the text
 * into sections and entries that remember their line numbers, then buildSettings() fetches each
 * required entry and passes it through the check for its kind. Any failure throws a SettingsError,
 * which parseServiceSettings() turns into the one-line error text. The first fault found ends the
 * work, so a caller gets either complete settings or nothing. Sections and keys that
 * buildSettings() does not ask for are ignored.
 */
#include "core/service_settings.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace vemo {

namespace {

// The largest block length or drop count accepted; the service's codecs use single digits and a
// value far beyond that is a typing error rather than a deliberate setting.
constexpr int kMaxScheduleValue = 255;

// The line travels with the value so that a check made long after parsing can still point at the
// right place.
struct IniEntry {
    QString value;
    int line = 0;
};

struct IniSection {
    int line = 0;
    QHash<QString, IniEntry> entries;  // key names case-folded
};

struct IniDocument {
    QHash<QString, IniSection> sections;  // section names case-folded
};

class SettingsError {
  public:
    SettingsError(int line, QString message) : line_(line), message_(std::move(message)) {}
    int line() const { return line_; }
    const QString& message() const { return message_; }

  private:
    int line_;
    QString message_;
};

// Only a line that starts with ';' or '#' is a comment; the same characters further along stay
// part of the line. Trimming also removes the '\r' of files with Windows line ends.
QString stripComment(const QString& rawLine) {
    const QString trimmed = rawLine.trimmed();
    if (trimmed.startsWith(u';') || trimmed.startsWith(u'#')) return {};
    return trimmed;
}

// Section and key names are case-insensitive; values are kept exactly as written (after the
// surrounding blanks), because a salt may contain ';' or '#'.
IniDocument parseIni(const QByteArray& bytes) {
    IniDocument doc;
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    IniSection* current = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString line = stripComment(lines[i]);
        if (line.isEmpty()) continue;
        if (line.startsWith(u'[')) {
            // The shortest accepted header has three characters, such as "[a]"; this turns away
            // "[]" and a lone "[".
            if (!line.endsWith(u']') || line.size() < 3)
                throw SettingsError(lineNo, QStringLiteral("malformed section header"));
            const QString name = line.mid(1, line.size() - 2).trimmed().toCaseFolded();
            if (doc.sections.contains(name))
                throw SettingsError(lineNo, QStringLiteral("section [%1] appears twice").arg(name));
            // Points into the hash, whose entries may move when another section is inserted. That
            // is harmless here because each insertion is followed at once by a new pointer.
            current = &doc.sections[name];
            current->line = lineNo;
            continue;
        }
        // Splits at the first '=', so "key = a=b" gives the value "a=b". A position of 0 means an
        // empty key and is refused along with a missing '='.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) throw SettingsError(lineNo, QStringLiteral("expected key = value"));
        if (!current) throw SettingsError(lineNo, QStringLiteral("key outside of any section"));
        const QString key = line.left(eq).trimmed().toCaseFolded();
        if (current->entries.contains(key))
            throw SettingsError(lineNo, QStringLiteral("%1 appears twice").arg(key));
        current->entries.insert(key, IniEntry{line.mid(eq + 1).trimmed(), lineNo});
    }
    return doc;
}

const IniEntry& requireEntry(const IniDocument& doc, const QString& section, const QString& key) {
    const auto sit = doc.sections.constFind(section);
    if (sit == doc.sections.constEnd())
        throw SettingsError(0, QStringLiteral("missing section [%1]").arg(section));
    const auto eit = sit->entries.constFind(key);
    if (eit == sit->entries.constEnd())
        throw SettingsError(sit->line, QStringLiteral("missing %1 in [%2]").arg(key, section));
    return *eit;
}

bool isHostChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'.' || c == u'-' || c == u'_';
}

bool isValidHost(const QString& host) {
    if (host.isEmpty()) return false;
    // Checks only the brackets and the characters between them, not that they form a valid IPv6
    // address.
    if (host.startsWith(u'[')) {
        static const QRegularExpression ipv6(QStringLiteral("\\A\\[[0-9A-Fa-f:.]+\\]\\z"));
        return ipv6.match(host).hasMatch();
    }
    return std::all_of(host.begin(), host.end(), isHostChar);
}

// The value is put into request URLs, so only a plain host name or address and a port pass.
QString parseHostPort(const IniEntry& entry, const QString& key) {
    // The last colon separates the port, so "[::1]:8080" splits into "[::1]" and "8080". Without a
    // colon the host stays empty and fails the host check below.
    const qsizetype colon = entry.value.lastIndexOf(u':');
    const QString host = colon < 0 ? QString() : entry.value.left(colon);
    const QString portText = colon < 0 ? QString() : entry.value.mid(colon + 1);
    if (!isValidHost(host))
        throw SettingsError(entry.line, QStringLiteral("%1 must be host:port").arg(key));
    bool ok = false;
    const int port = portText.toInt(&ok);
    // toInt() alone would also take a sign, as in "+80", and the value is returned as written for
    // use in URLs.
    const bool digitsOnly = !portText.isEmpty() && std::all_of(portText.begin(), portText.end(),
                                                               [](QChar c) { return c.isDigit(); });
    if (!ok || !digitsOnly || port < 1 || port > 65535)
        throw SettingsError(entry.line,
                            QStringLiteral("%1 port must be between 1 and 65535").arg(key));
    return entry.value;
}

bool isPrintableAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

bool isLowerHex(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

QString parseFixedText(const IniEntry& entry, const QString& key, int length) {
    // The size counts UTF-16 units, which equals the number of characters once the ASCII check has
    // passed.
    if (entry.value.size() != length || !isPrintableAscii(entry.value))
        throw SettingsError(
            entry.line,
            QStringLiteral("%1 must have %2 printable ASCII characters").arg(key).arg(length));
    return entry.value;
}

QString parseHex32(const IniEntry& entry, const QString& key) {
    if (entry.value.size() != 32 || !isLowerHex(entry.value))
        throw SettingsError(
            entry.line, QStringLiteral("%1 must have 32 lowercase hexadecimal digits").arg(key));
    return entry.value;
}

// The result is meaningful only when ok is set to true. Blanks around the number are allowed, but
// a sign is not.
int parseSmallInt(const QString& text, int minimum, bool* ok) {
    const QString t = text.trimmed();
    const bool digitsOnly =
        !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
    bool converted = false;
    const int value = t.toInt(&converted);
    *ok = digitsOnly && converted && value >= minimum && value <= kMaxScheduleValue;
    return value;
}

// N is both the length of the result and the exact number of items the text must have. For N = 3,
// "1, 2,3" gives {1, 2, 3}, while "1,2" and "1,2,3," fail on the count.
template <std::size_t N>
std::array<int, N> parseSchedule(const IniEntry& entry, const QString& key) {
    const QStringList parts = entry.value.split(u',');
    std::array<int, N> schedule{};
    bool ok = parts.size() == static_cast<qsizetype>(N);
    // The count check in ok guards parts[i], and the loop stops at the first bad item so that a
    // later good one cannot set ok back to true.
    for (std::size_t i = 0; ok && i < N; ++i) schedule[i] = parseSmallInt(parts[i], 1, &ok);
    if (!ok)
        throw SettingsError(entry.line,
                            QStringLiteral("%1 must be %2 comma-separated integers from 1 to %3")
                                .arg(key)
                                .arg(N)
                                .arg(kMaxScheduleValue));
    return schedule;
}

// Unlike a schedule item, a drop count may be 0.
int parseDropCount(const IniEntry& entry, const QString& key) {
    bool ok = false;
    const int value = parseSmallInt(entry.value, 0, &ok);
    if (!ok)
        throw SettingsError(
            entry.line,
            QStringLiteral("%1 must be an integer from 0 to %2").arg(key).arg(kMaxScheduleValue));
    return value;
}

ServiceSettings buildSettings(const IniDocument& doc) {
    // The explicit return type keeps this a reference into doc; a deduced one would copy the
    // entry.
    auto entry = [&doc](const char* section, const char* key) -> const IniEntry& {
        return requireEntry(doc, QString::fromLatin1(section), QString::fromLatin1(key));
    };
    auto server = [&](const char* key) {
        return parseHostPort(entry("servers", key), QString::fromLatin1(key));
    };
    auto token = [&](const char* key, int length) {
        return parseFixedText(entry("tokens", key), QString::fromLatin1(key), length);
    };
    auto hex = [&](const char* key) {
        return parseHex32(entry("replies", key), QString::fromLatin1(key));
    };

    ServiceSettings s;
    s.discovery = server("discovery");
    s.fallback = server("fallback");
    s.banner = server("banner");
    s.registration = server("registration");
    s.recharge = server("recharge");
    s.userSalt = token("user_salt", 4);
    s.passwordSalt = token("password_salt", 5);
    s.sessionSalt1 = token("session_salt1", 7);
    s.sessionSalt2 = token("session_salt2", 7);
    s.checkSalt = token("check_salt", 3);
    // Takes any printable ASCII, unlike the other entries of [replies], which must be lowercase
    // hex.
    s.ownCredentials =
        parseFixedText(entry("replies", "own_credentials"), QStringLiteral("own_credentials"), 32);
    s.separator1 = hex("separator1");
    s.separator2 = hex("separator2");
    s.limitAnswer = hex("limit_answer");
    s.addressSchedule =
        parseSchedule<3>(entry("codecs", "address_schedule"), QStringLiteral("address_schedule"));
    s.passwordSchedule =
        parseSchedule<4>(entry("codecs", "password_schedule"), QStringLiteral("password_schedule"));
    s.passwordDrop =
        parseDropCount(entry("codecs", "password_drop"), QStringLiteral("password_drop"));
    return s;
}

}  // namespace

// error may be null and is left untouched on success. A missing section reads like "service.ini:0:
// missing section [tokens]".
std::optional<ServiceSettings> parseServiceSettings(const QByteArray& bytes, const QString& name,
                                                    QString* error) {
    try {
        return buildSettings(parseIni(bytes));
    } catch (const SettingsError& e) {
        if (error) *error = QStringLiteral("%1:%2: %3").arg(name).arg(e.line()).arg(e.message());
        return std::nullopt;
    }
}

std::optional<ServiceSettings> loadServiceSettings(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error =
                QStringLiteral("%1:0: cannot read the file (%2)").arg(path, file.errorString());
        return std::nullopt;
    }
    return parseServiceSettings(file.readAll(), path, error);
}

}  // namespace vemo
