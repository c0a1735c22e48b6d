// Text codecs shared with the account service: Base64, block swap, the address and password
// decoders, MD5 and space removal.
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cstdint>

#include "core/comm.h"
#include "core/service_settings.h"
#include "platform/crypto/md5.h"

namespace vemo {

namespace {

// The decoder does not validate: a character outside the alphabet counts as 0.
constexpr std::array<std::uint8_t, 128> kSextets = [] {
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<std::uint8_t, 128> table{};
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}();

int sextet(char16_t c) {
    return c < kSextets.size() ? kSextets[c] : 0;
}

// The codecs run once per line of a list of up to a hundred thousand lines, so they work in a
// caller's buffer instead of building strings piece by piece.
using Units = QVarLengthArray<char16_t, 256>;

void decodeBase64Into(const Units& in, Units& out) {
    qsizetype usable = in.size();
    for (int pad = 0; pad < 2 && usable > 0 && in[usable - 1] == u'='; ++pad) --usable;
    out.clear();
    for (qsizetype i = 0; i + 1 < usable; i += 4) {
        const qsizetype left = usable - i;
        const int c1 = sextet(in[i]);
        const int c2 = sextet(in[i + 1]);
        out.append(static_cast<char16_t>(((c1 << 2) | (c2 >> 4)) & 0xff));
        if (left < 3) break;
        const int c3 = sextet(in[i + 2]);
        out.append(static_cast<char16_t>((((c2 & 0x0f) << 4) | (c3 >> 2)) & 0xff));
        if (left < 4) break;
        const int c4 = sextet(in[i + 3]);
        out.append(static_cast<char16_t>((((c3 & 0x03) << 6) | c4) & 0xff));
    }
}

// The text's second block of k units, then its first, then the rest; blocks past the end are
// empty.
void blockSwapInto(const Units& in, int k, Units& out) {
    out.clear();
    if (k <= 0) {
        out.append(in.constData(), in.size());
        return;
    }
    const qsizetype n = in.size();
    const qsizetype first = std::min<qsizetype>(k, n);
    const qsizetype second = std::min<qsizetype>(2 * qsizetype(k), n);
    out.append(in.constData() + first, second - first);
    out.append(in.constData(), first);
    out.append(in.constData() + second, n - second);
}

Units unitsOf(QStringView text) {
    Units units;
    units.append(text.utf16(), text.size());
    return units;
}

QString stringOf(const Units& units) {
    return QString(reinterpret_cast<const QChar*>(units.constData()), units.size());
}

QString decodeRounds(QStringView text, std::initializer_list<int> blockLengths) {
    Units current = unitsOf(text);
    Units swapped;
    for (int k : blockLengths) {
        blockSwapInto(current, k, swapped);
        decodeBase64Into(swapped, current);
    }
    return stringOf(current);
}

}  // namespace

QString decodeBase64(const QString& text) {
    Units out;
    decodeBase64Into(unitsOf(text), out);
    return stringOf(out);
}

QString blockSwap(const QString& text, int k) {
    if (k <= 0) return text;
    Units out;
    blockSwapInto(unitsOf(text), k, out);
    return stringOf(out);
}

QString decodeAddress(QStringView text, const std::array<int, 3>& schedule) {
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
QString decodeAddress(QStringView text, const ServiceSettings* service) {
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
