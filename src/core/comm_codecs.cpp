// Text codecs shared with the account service: Base64, block swap, the address and password
// decoders, MD5 and space removal.
#include "core/comm.h"
#include "core/service_settings.h"
#include "platform/crypto/md5.h"

namespace vemo {

namespace {

const QLatin1String kAlphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");

// The decoder does not validate: a character outside the alphabet counts as 0.
int sextet(QChar c) {
    const qsizetype at = kAlphabet.indexOf(c);
    return at < 0 ? 0 : static_cast<int>(at);
}

QString decodeRounds(QString text, std::initializer_list<int> blockLengths) {
    for (int k : blockLengths) text = decodeBase64(blockSwap(text, k));
    return text;
}

}  // namespace

QString decodeBase64(const QString& text) {
    qsizetype usable = text.size();
    for (int pad = 0; pad < 2 && usable > 0 && text[usable - 1] == u'='; ++pad) --usable;
    QString out;
    out.reserve(usable * 3 / 4);
    for (qsizetype i = 0; i + 1 < usable; i += 4) {
        const qsizetype left = usable - i;
        const int c1 = sextet(text[i]);
        const int c2 = sextet(text[i + 1]);
        out += QChar(((c1 << 2) | (c2 >> 4)) & 0xff);
        if (left < 3) break;
        const int c3 = sextet(text[i + 2]);
        out += QChar((((c2 & 0x0f) << 4) | (c3 >> 2)) & 0xff);
        if (left < 4) break;
        const int c4 = sextet(text[i + 3]);
        out += QChar((((c3 & 0x03) << 6) | c4) & 0xff);
    }
    return out;
}

QString blockSwap(const QString& text, int k) {
    if (k <= 0) return text;
    return text.mid(k, k) + text.left(k) + text.mid(2 * qsizetype(k));
}

QString decodeAddress(const QString& text, const std::array<int, 3>& schedule) {
    return decodeRounds(text, {schedule[0], schedule[1], schedule[2]});
}

QString decodePassword(const QString& text, const std::array<int, 4>& schedule, int drop) {
    QString t = text;
    for (int i = 0; i < 4; ++i) t = decodeBase64(t);
    t = decodeRounds(t, {schedule[0], schedule[1]});
    t = t.mid(std::max(drop, 0));
    return decodeRounds(t, {schedule[2], schedule[3]});
}

// Without loaded service settings there is no schedule to decode with; the result is then ""
// rather than text decoded under a made-up schedule.
QString decodeAddress(const QString& text, const ServiceSettings* service) {
    return service ? decodeAddress(text, service->addressSchedule) : QString();
}

QString decodePassword(const QString& text, const ServiceSettings* service) {
    return service ? decodePassword(text, service->passwordSchedule, service->passwordDrop)
                   : QString();
}

QString md5Hex(const QString& text) {
    return QString::fromLatin1(platform::md5Digest(text.toUtf8()).toHex());
}

QString deleteSpaces(const QString& text) {
    QString out = text;
    out.remove(u' ');
    return out;
}

QString trimBlanks(const QString& text) {
    const auto blank = [](QChar c) { return c.unicode() <= u' '; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

}  // namespace vemo
