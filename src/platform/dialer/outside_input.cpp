/*
 * Two kinds of guard for text that ends up in option files, shell commands and paths. The checks
 * accept or refuse a text as a whole and never alter it, whereas pppdWord() and shellWord() take
 * any text and encode it. The patterns end in \z because $ would also let a trailing line break
 * through.
 */
#include "platform/dialer/outside_input.h"

#include <QRegularExpression>

namespace vemo::platform {

namespace {

bool isDottedIpv4(const QString& text) {
    static const QRegularExpression dotted(QStringLiteral(
        R"(\A(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3}\z)"));
    return dotted.match(text).hasMatch();
}

bool isHostName(const QString& text) {
    if (text.isEmpty() || text.size() > 253) return false;
    static const QRegularExpression label(
        QStringLiteral("\\A[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\z"));
    // One final dot is dropped, so "example.com." passes; "a.." still leaves an empty label, which
    // fails.
    const QStringList labels = text.endsWith(u'.') ? text.chopped(1).split(u'.') : text.split(u'.');
    for (const QString& part : labels)
        if (!label.match(part).hasMatch()) return false;
    // All-numeric names would be read as (malformed) addresses by the resolver.
    static const QRegularExpression numeric(QStringLiteral("\\A[0-9.]+\\z"));
    return !numeric.match(text).hasMatch();
}

}  // namespace

bool isHostNameOrIpv4(const QString& text) {
    return isDottedIpv4(text) || isHostName(text);
}

bool isEntryName(const QString& text) {
    static const QRegularExpression name(QStringLiteral("\\A[A-Za-z0-9_][A-Za-z0-9._-]{0,63}\\z"));
    return name.match(text).hasMatch();
}

bool isPlainPath(const QString& path) {
    static const QRegularExpression plain(QStringLiteral("\\A(/[A-Za-z0-9._+-]+)+/?\\z"));
    return plain.match(path).hasMatch();
}

QByteArray pppdWord(const QString& text) {
    QByteArray word = "\"";
    for (const char byte : text.toUtf8()) {
        // With a signed char, UTF-8 bytes from 0x80 up would be negative and be taken for control
        // characters below.
        const auto c = static_cast<unsigned char>(byte);
        if (c == '"' || c == '\\') {
            word += '\\';
            word += byte;
        } else if (c < 0x20 || c == 0x7f) {
            word += '\\';
            // Padding to three digits keeps a following digit out of the escape: a line break and
            // then "7" become \0127.
            word += QByteArray::number(c, 8).rightJustified(3, '0');
        } else {
            word += byte;
        }
    }
    return word + '"';
}

QString shellWord(const QString& text) {
    QString word = text;
    // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
    word.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + word + u'\'';
}

bool hasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    return false;
}

}  // namespace vemo::platform
