/*
 * Parses an INI text in one pass into sections and entries that are views into the store's own
 * text. The constructor finds each line's end and first equals sign, and addLine classifies the
 * line and appends to the vectors. Each section covers a contiguous run of entries, and a hash
 * from name to first section serves the lookups. Exceeding the item limit empties the store and
 * marks it oversized.
 */
#include "lines/line_store.h"

#include <algorithm>

#include "lines/line_catalogue.h"

namespace vemo {

namespace {

bool isSectionHeader(QStringView line) {
    return line.size() >= 2 && line.front() == u'[' && line.back() == u']';
}

// QChar::isSpace, with the common ASCII answer inline: trimming runs on every line.
bool isSpace(char16_t c) {
    if (c < 0x80) return c == u' ' || (c >= u'\t' && c <= u'\r');
    return QChar::isSpace(c);
}

QStringView trimmedView(const char16_t* begin, const char16_t* end) {
    while (begin != end && isSpace(*begin)) ++begin;
    while (end != begin && isSpace(end[-1])) --end;
    return QStringView(begin, end - begin);
}

}  // namespace

LineStore::LineStore(const QString& text) : text_(text) {
    // Scanning the member rather than the parameter ties every view to a buffer the store itself
    // keeps alive.
    const char16_t* p = reinterpret_cast<const char16_t*>(text_.constData());
    const char16_t* const end = p + text_.size();
    // A typical line is some forty characters; a list of shorter ones grows the vector as usual.
    entries_.reserve(static_cast<std::size_t>(std::min<qsizetype>(text_.size() / 32, maxItems)));
    for (;;) {
        const char16_t* const lineStart = p;
        const char16_t* equals = nullptr;
        for (; p != end; ++p) {
            const char16_t c = *p;
            // Both line-end characters and "=" have codes no higher than that of "=", so one
            // comparison skips letters and Chinese characters.
            if (c > u'=') continue;  // most characters: neither a line end nor "="
            if (c == u'\n' || c == u'\r') break;
            if (c == u'=' && !equals) equals = p;
        }
        // This also runs when p has reached end, so a last line without a line break is still
        // parsed.
        if (!addLine(lineStart, p, equals)) {
            sections_.clear();
            entries_.clear();
            firstSection_.clear();
            oversized_ = true;
            return;
        }
        if (p == end) return;
        // A CR LF pair ends one line, not two (an empty line between would be ignored anyway).
        if (*p == u'\r' && p + 1 != end && p[1] == u'\n') ++p;
        ++p;
    }
}

bool LineStore::addLine(const char16_t* begin, const char16_t* end, const char16_t* equals) {
    const QStringView line = trimmedView(begin, end);
    if (line.isEmpty() || line.front() == u';') return true;
    // Headers are tested before equals signs, so "[a=b]" is a section named "a=b", not an entry.
    if (isSectionHeader(line)) {
        // Sections and entries share this count: the 100000th item is accepted and the next one
        // refused.
        if (++itemCount_ > maxItems) return false;
        const QStringView name = trimmedView(line.utf16() + 1, line.utf16() + line.size() - 1);
        if (!firstSection_.contains(name))
            firstSection_.insert(name, static_cast<int>(sections_.size()));
        // The run starts at the present entry count, and entries are only ever added to the last
        // section, which keeps every run contiguous.
        sections_.push_back(Section{name, entries_.size(), 0});
        return true;
    }
    if (sections_.empty()) return true;
    if (!equals) return true;  // kept by INI readers with an empty key; never a line of the list
    if (++itemCount_ > maxItems) return false;
    // Only the first "=" splits the line: "a=b=c" gives key "a" and value "b=c".
    entries_.push_back(Entry{trimmedView(begin, equals), trimmedView(equals + 1, end)});
    ++sections_.back().entryCount;
    return true;
}

const LineStore::Section* LineStore::findSection(QStringView name) const {
    const auto it = firstSection_.constFind(name);
    return it == firstSection_.constEnd() ? nullptr : &sections_[static_cast<std::size_t>(*it)];
}

QStringList LineStore::sectionNames() const {
    QStringList names;
    names.reserve(static_cast<qsizetype>(sections_.size()));
    for (const Section& section : sections_) names.append(section.name.toString());
    return names;
}

QStringList LineStore::keys(const QString& section) const {
    const std::span<const Entry> list = entries(section);
    QStringList result;
    result.reserve(static_cast<qsizetype>(list.size()));
    for (const Entry& entry : list) result.append(entry.key.toString());
    return result;
}

std::span<const LineStore::Entry> LineStore::entries(const QString& section) const {
    const Section* found = findSection(section);
    if (!found) return {};
    return std::span<const Entry>(entries_).subspan(found->firstEntry, found->entryCount);
}

QString LineStore::value(const QString& section, const QString& key) const {
    for (const Entry& entry : entries(section))
        if (entry.key == key) return entry.value.toString();
    return {};
}

void loadLineStore(LineCatalogue& catalogue, const QString& text) {
    // Anyone still holding the former shared_ptr keeps the old store, and the views into it,
    // alive.
    catalogue.store = std::make_shared<LineStore>(text);
}

}  // namespace vemo
