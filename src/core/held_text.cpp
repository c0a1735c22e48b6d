/*
 * Splits a text into a fixed number of pieces, replaces parts of it, or fills it from an HTTP GET.
 * The free split functions and the HeldText members share one template, so their rules cannot
 * drift apart. The splits leave the held text alone; replacing and fetching return their result
 * and store it only when keep is set, which makes it the input of the next call.
 */
#include "core/held_text.h"

#include "platform/http/http_get.h"

namespace vemo {

namespace {

// Pieces before a separator are kept only when not empty; the rest after the last separator is
// always kept, so a trailing separator yields a final "" piece.
template <std::size_t N, typename Text>
std::array<Text, N> splitInto(Text text, QStringView separator) {
    // Splitting "a,,b," at "," gives "a", "b" and a final ""; slots beyond that stay empty. An
    // empty separator puts the whole text in the first piece.
    std::array<Text, N> pieces;
    std::size_t count = 0;
    qsizetype start = 0;
    if (!separator.isEmpty()) {
        for (qsizetype at = text.indexOf(separator, start, Qt::CaseSensitive); at >= 0;
             at = text.indexOf(separator, start, Qt::CaseSensitive)) {
            // Once N pieces are filled, later ones and the rest are dropped: "a,b,c,d,e,f" split
            // in five loses "f".
            if (at > start && count < N) pieces[count++] = text.mid(start, at - start);
            start = at + separator.size();
        }
    }
    if (count < N) pieces[count] = text.mid(start);
    return pieces;
}

}  // namespace

std::array<QString, 5> splitFive(const QString& text, const QString& separator) {
    return splitInto<5, QString>(text, separator);
}

// The pieces point into the caller's characters, so that text must outlive them and stay
// unmodified.
std::array<QStringView, 5> splitFiveViews(QStringView text, QStringView separator) {
    return splitInto<5, QStringView>(text, separator);
}

std::array<QString, 10> splitTen(const QString& text, const QString& separator) {
    return splitInto<10, QString>(text, separator);
}

std::array<QString, 5> HeldText::splitFive(const QString& separator) const {
    // The qualification is needed: inside the class the member's name hides the free function.
    return vemo::splitFive(text_, separator);
}

std::array<QString, 10> HeldText::splitTen(const QString& separator) const {
    return vemo::splitTen(text_, separator);
}

QString HeldText::replaceText(const QString& oldText, const QString& newText, bool keep,
                              bool replaceAll, bool ignoreCase) {
    QString result = text_;
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // An empty search text must not reach Qt, which would match it at every position and insert
    // newText there.
    if (!oldText.isEmpty()) {
        if (replaceAll) {
            result.replace(oldText, newText, cs);
        } else if (const qsizetype at = result.indexOf(oldText, 0, cs); at >= 0) {
            result.replace(at, oldText.size(), newText);
        }
    }
    if (keep) text_ = result;
    return result;
}

QString HeldText::fetch(const QString& url, bool keep, qsizetype maxBodyBytes) {
    const QString result = platform::httpGet(url, platform::kDefaultReadTimeoutMs, maxBodyBytes);
    if (keep) text_ = result;
    return result;
}

}  // namespace vemo
