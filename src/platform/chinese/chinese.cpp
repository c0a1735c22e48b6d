#include "platform/chinese/chinese.h"

#include <opencc/Lexicon.hpp>
#include <opencc/MarisaDict.hpp>

#include <QByteArray>
#include <QHash>
#include <cstdio>
#include <memory>

namespace vemo::platform {

namespace {

constexpr char kOpenccDataDir[] = "/usr/share/opencc/";

using CharMap = QHash<char32_t, char32_t>;

// Keeps only the entries that map one character to one character of the same UTF-16 length,
// so converting never changes the text's length.
CharMap loadCharacterTable(const char* fileName) {
    CharMap map;
    const QByteArray path = QByteArray(kOpenccDataDir) + fileName;
    std::unique_ptr<FILE, decltype(&std::fclose)> fp(std::fopen(path.constData(), "rb"),
                                                     std::fclose);
    if (!fp) return map;
    try {
        const opencc::MarisaDictPtr dict = opencc::MarisaDict::NewFromFile(fp.get());
        for (const auto& entry : *dict->GetLexicon()) {
            const QString from = QString::fromStdString(entry->Key());
            const QString to = QString::fromStdString(entry->GetDefault());
            const QList<uint> fromCodes = from.toUcs4();
            const QList<uint> toCodes = to.toUcs4();
            if (fromCodes.size() == 1 && toCodes.size() == 1 && from.size() == to.size())
                map.insert(fromCodes[0], toCodes[0]);
        }
    } catch (const std::exception&) {
        map.clear();  // a damaged table converts nothing rather than half
    }
    return map;
}

const CharMap& simplifiedToTraditional() {
    static const CharMap map = loadCharacterTable("STCharacters.ocd2");
    return map;
}

const CharMap& traditionalToSimplified() {
    static const CharMap map = loadCharacterTable("TSCharacters.ocd2");
    return map;
}

// Walks UTF-16 units so that a lone surrogate passes through unchanged instead of being replaced.
QString mapCharacters(const QString& text, const CharMap& map) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t code =
            pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(text[i].unicode());
        const auto it = map.constFind(code);
        if (it == map.constEnd())
            out += pair ? text.mid(i, 2) : QString(text[i]);
        else
            out += QString::fromUcs4(&*it, 1);
        if (pair) ++i;
    }
    return out;
}

int languageClassOf(const QByteArray& locale) {
    qsizetype end = locale.size();
    for (char stop : {'.', '@'})
        if (const qsizetype at = locale.indexOf(stop); at >= 0 && at < end) end = at;
    const QByteArray lang = locale.left(end);
    if (lang == "en_US") return 0;
    if (lang == "zh_CN") return 1;
    if (lang == "zh_TW") return 2;
    return 3;
}

}  // namespace

QString simpToTrad(const QString& text) {
    return mapCharacters(text, simplifiedToTraditional());
}

QString tradToSimp(const QString& text) {
    return mapCharacters(text, traditionalToSimplified());
}

int systemLanguageClass() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty()) return languageClassOf(value);
    }
    return 3;
}

}  // namespace vemo::platform
