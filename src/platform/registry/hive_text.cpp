/*
 * Turns one registry value into one line of text and back. quote() and unquote() are a pair: each
 * escape that the first writes, the second has to undo, or stored values would change on the next
 * load. Parsing is strict and reports a malformed line by returning false, leaving the caller to
 * decide what to do with it.
 */
#include "platform/registry/hive_text.h"

namespace vemo::platform {

namespace {

// Backslash and quote are escaped as regedit does; line breaks and other control characters are
// escaped too, because written raw they would end the value line and corrupt the hive.
QString quote(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        switch (c.unicode()) {
            case u'\\':
                out += QLatin1String("\\\\");
                break;
            case u'"':
                out += QLatin1String("\\\"");
                break;
            case u'\n':
                out += QLatin1String("\\n");
                break;
            case u'\r':
                out += QLatin1String("\\r");
                break;
            default:
                // Two hex digits are enough for these characters: a tab becomes \x09.
                if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                    out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
                else
                    out += c;
        }
    }
    out += u'"';
    return out;
}

// Returns -1 for a character that isn't a hex digit, which callers test before using the result.
int hexDigit(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    return -1;
}

// Reads a quoted text starting at *pos (on the opening quote); *pos ends after the closing quote.
bool unquote(QStringView line, qsizetype* pos, QString* out) {
    qsizetype i = *pos;
    if (i >= line.size() || line[i] != u'"') return false;
    out->clear();
    for (++i; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"') {
            *pos = i + 1;
            return true;
        }
        if (c != u'\\') {
            *out += c;
            continue;
        }
        // A backslash at the very end has nothing to escape, so the text is malformed.
        if (++i >= line.size()) return false;
        // After n, r and x, any other escaped character stands for itself, which covers the
        // backslash and the quote.
        const QChar e = line[i];
        if (e == u'n') {
            *out += u'\n';
        } else if (e == u'r') {
            *out += u'\r';
        } else if (e == u'x') {
            // Both digits must lie within the line. For \x1b, hi is 1 and lo is 11, giving 27.
            if (i + 2 >= line.size()) return false;
            const int hi = hexDigit(line[i + 1]);
            const int lo = hexDigit(line[i + 2]);
            if (hi < 0 || lo < 0) return false;
            *out += QChar(hi * 16 + lo);
            // Skips the two digits; the loop's own step then moves past the second one.
            i += 2;
        } else {
            *out += e;
        }
    }
    // The line ended before a closing quote.
    return false;
}

bool parseDword(QStringView text, quint32* number) {
    // Eight hex digits fill 32 bits exactly, so the sum below can't overflow. Shorter forms are
    // accepted: "a" and "0000000a" both give 10.
    if (text.isEmpty() || text.size() > 8) return false;
    quint32 n = 0;
    for (QChar c : text) {
        const int d = hexDigit(c);
        if (d < 0) return false;
        n = n * 16 + static_cast<quint32>(d);
    }
    *number = n;
    return true;
}

}  // namespace

QString formatValueLine(const QString& name, const RegValue& value) {
    // A bare @ marks the default value; a value really named "@" is written in quotes and stays
    // distinct.
    const QString lhs = name.isEmpty() ? QStringLiteral("@") : quote(name);
    if (value.type == RegValue::Type::Dword)
        return lhs + QStringLiteral("=dword:%1").arg(value.dword, 8, 16, QLatin1Char('0'));
    return lhs + u'=' + quote(value.text);
}

// On failure name may already have been overwritten, while value is set only when the whole line
// is valid.
bool parseValueLine(QStringView line, QString* name, RegValue* value) {
    qsizetype pos = 0;
    if (line.startsWith(u'@')) {
        name->clear();
        pos = 1;
    } else if (!unquote(line, &pos, name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != u'=') return false;
    const QStringView data = line.mid(pos + 1).trimmed();
    if (data.startsWith(u'"')) {
        qsizetype dataPos = 0;
        QString text;
        // Anything left after the closing quote makes the line invalid.
        if (!unquote(data, &dataPos, &text) || dataPos != data.size()) return false;
        *value = RegValue::string(text);
        return true;
    }
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        quint32 number = 0;
        if (!parseDword(data.mid(6), &number)) return false;
        *value = RegValue::number(number);
        return true;
    }
    return false;
}

}  // namespace vemo::platform
