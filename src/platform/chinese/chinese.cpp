#include "platform/chinese/chinese.h"

#include <opencc/opencc.h>

#include <QByteArray>
#include <QHash>
#include <QLibrary>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/loader/resolve_function.h"

namespace vemo::platform {

namespace {

constexpr char kOpenccDataDir[] = "/usr/share/opencc/";

// Code points below the first CJK block have no entry in either character table, so they skip
// the converter.
constexpr char32_t kFirstCjkCodePoint = 0x2E80;

// libopencc, opened the first time a text is converted rather than when the process starts: with
// the trie library it links, it cost the loader milliseconds before the first window for a
// conversion only Traditional captions and the test page need.
struct OpenccLibrary {
    decltype(&::opencc_open) open = nullptr;
    decltype(&::opencc_convert_utf8) convert = nullptr;
    decltype(&::opencc_convert_utf8_free) freeText = nullptr;
};

std::optional<OpenccLibrary> openOpencc() {
    QLibrary library(QStringLiteral("opencc"), QStringLiteral("1.1"));
    if (!library.load()) return std::nullopt;
    OpenccLibrary opencc;
    const bool complete = resolveFunction(library, "opencc_open", &opencc.open) &&
                          resolveFunction(library, "opencc_convert_utf8", &opencc.convert) &&
                          resolveFunction(library, "opencc_convert_utf8_free", &opencc.freeText);
    if (!complete) return std::nullopt;
    return opencc;
}

const OpenccLibrary* openccLibrary() {
    static const std::optional<OpenccLibrary> library = openOpencc();
    return library ? &*library : nullptr;
}

// One direction of OpenCC's stock conversion, asked one character at a time: the phrase tables
// of the configuration never see two characters together, so each character maps as its
// character table says, and a mapping that changes the UTF-16 length is not taken, so converting
// never changes the text's length. Without the library or its data it converts nothing.
class CharacterConverter {
  public:
    explicit CharacterConverter(const char* configName) {
        library_ = openccLibrary();
        if (!library_) return;
        const QByteArray config = QByteArray(kOpenccDataDir) + configName;
        const opencc_t handle = library_->open(config.constData());
        if (handle != reinterpret_cast<opencc_t>(static_cast<intptr_t>(-1))) handle_ = handle;
    }

    QString convert(const QString& text) {
        if (!handle_) return text;
        QString out;
        out.reserve(text.size());
        // Walks UTF-16 units so that a lone surrogate passes through unchanged.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool pair =
                text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            const qsizetype units = pair ? 2 : 1;
            const char32_t code =
                pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(text[i].unicode());
            const bool loneSurrogate = text[i].isSurrogate() && !pair;
            const QStringView original = QStringView(text).mid(i, units);
            const char32_t mapped =
                code < kFirstCjkCodePoint || loneSurrogate ? code : mapCharacter(code, original);
            if (mapped == code)
                out += original;
            else
                out += QString::fromUcs4(&mapped, 1);
            i += units - 1;
        }
        return out;
    }

  private:
    // The character's mapping, or the character itself; each character is asked for once.
    char32_t mapCharacter(char32_t code, QStringView original) {
        // The converter is not documented as safe for concurrent use.
        const std::lock_guard lock(mutex_);
        if (const auto known = known_.constFind(code); known != known_.constEnd()) return *known;
        char32_t result = code;
        const QByteArray utf8 = original.toUtf8();
        if (char* converted = library_->convert(*handle_, utf8.constData(), size_t(utf8.size()))) {
            const QString text = QString::fromUtf8(converted);
            library_->freeText(converted);
            const QList<uint> codes = text.toUcs4();
            if (codes.size() == 1 && text.size() == original.size()) result = codes[0];
        }
        known_.insert(code, result);
        return result;
    }

    const OpenccLibrary* library_ = nullptr;
    std::optional<opencc_t> handle_;
    std::mutex mutex_;
    QHash<char32_t, char32_t> known_;
};

CharacterConverter& simplifiedToTraditional() {
    static CharacterConverter converter("s2t.json");
    return converter;
}

CharacterConverter& traditionalToSimplified() {
    static CharacterConverter converter("t2s.json");
    return converter;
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
    return simplifiedToTraditional().convert(text);
}

QString tradToSimp(const QString& text) {
    return traditionalToSimplified().convert(text);
}

int systemLanguageClass() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty()) return languageClassOf(value);
    }
    return 3;
}

}  // namespace vemo::platform
