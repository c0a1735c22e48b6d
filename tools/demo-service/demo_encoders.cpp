#include "demo_encoders.h"

#include <QByteArray>
#include <algorithm>

namespace vemo::demo {

namespace {

// One round of the decoders is "block swap with k, then Base64-decode"; undone here.
QString unround(const QString& bytes, int k) {
    return unblockSwap(encodebase64(bytes), k);
}

// The decoder throws away `drop` leading characters; any Base64 characters do.
QString droppedPrefix(int drop) {
    return QString(std::max(drop, 0), QLatin1Char('A'));
}

}  // namespace

QString bytesAsText(const QString& text) {
    return QString::fromLatin1(text.toUtf8());
}

QString encodebase64(const QString& bytes) {
    return QString::fromLatin1(bytes.toLatin1().toBase64());
}

QString unblockSwap(const QString& text, int k) {
    const qsizetype n = text.size();
    if (k <= 0 || n <= k) return text;
    // blockswap moved characters k+1..min(n,2k) (m of them) in front of the first k.
    const qsizetype m = std::min<qsizetype>(n, 2 * qsizetype{k}) - k;
    return text.mid(m, k) + text.left(m) + text.mid(m + k);
}

QString encodeAddress(const QString& bytes, const std::array<int, 3>& schedule) {
    QString text = bytes;
    for (auto k = schedule.rbegin(); k != schedule.rend(); ++k) text = unround(text, *k);
    return text;
}

QString encodePassword(const QString& bytes, const std::array<int, 4>& schedule, int drop) {
    QString text = unround(bytes, schedule[3]);
    text = droppedPrefix(drop) + unround(text, schedule[2]);
    text = unround(text, schedule[1]);
    text = unround(text, schedule[0]);
    for (int i = 0; i < 4; ++i) text = encodebase64(text);
    return text;
}

QString encodeDialUser(const QString& bytes) {
    return encodebase64(encodebase64(bytes));
}

}  // namespace vemo::demo
