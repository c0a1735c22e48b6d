#include <QRegularExpression>

#include "net/iphelper.h"

namespace vemo {

namespace {
// A part reads as an integer when it is an optionally signed run of decimal digits, after
// optional leading spaces.
bool readPart(const QString& part, int* value) {
    // Leading spaces are allowed so that the padded output of ipv4Text, such as " 10.  0.  0.  1",
    // can be read back.
    static const QRegularExpression integer(QStringLiteral("\\A *[+-]?[0-9]+\\z"));
    if (!integer.match(part).hasMatch()) return false;
    bool ok = false;
    *value = part.trimmed().toInt(&ok);
    return ok;
}
}  // namespace

quint32 ipv4FromText(const QString& text) {
    quint32 result = 0;
    qsizetype pos = 0;
    for (int i = 0; i < 4; ++i) {
        qsizetype dot = text.indexOf(QLatin1Char('.'), pos);
        QString part = dot < 0 ? text.mid(pos) : text.mid(pos, dot - pos);
        pos = dot < 0 ? text.size() : dot + 1;
        int value = 0;
        // Four shifts move the first part down to the lowest byte. An unreadable part clears those
        // before it, so "10.0.0" gives 0: its missing fourth part reads as empty.
        if (readPart(part, &value))
            result = (result >> 8) | (static_cast<quint32>(value) << 24);
        else
            result = 0;
    }
    return result;
}

QString ipv4Text(quint32 address) {
    return QString::asprintf("%3u.%3u.%3u.%3u", address & 0xFF, (address >> 8) & 0xFF,
                             (address >> 16) & 0xFF, (address >> 24) & 0xFF);
}

QString macAddressText(const quint8* bytes, int length) {
    if (length <= 0 || !bytes) return QStringLiteral("00-00-00-00-00-00");
    QStringList pairs;
    for (int i = 0; i < length; ++i) pairs << QString::asprintf("%2.2X", bytes[i]);
    return pairs.join(QLatin1Char('-'));
}

}  // namespace vemo
