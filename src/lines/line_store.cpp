#include "lines/line_store.h"

#include "lines/line_catalogue.h"

namespace vemo {

namespace {

const std::vector<LineStore::Entry>& noEntries() {
    static const std::vector<LineStore::Entry> none;
    return none;
}

bool isSectionHeader(QStringView line) {
    return line.size() >= 2 && line.front() == u'[' && line.back() == u']';
}

}  // namespace

LineStore::LineStore(const QString& text) {
    const QStringView all(text);
    qsizetype start = 0;
    const qsizetype n = all.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && all[i] != u'\n' && all[i] != u'\r') continue;
        if (!addLine(all.mid(start, i - start).trimmed())) {
            sections_.clear();
            firstSection_.clear();
            oversized_ = true;
            return;
        }
        // A CR LF pair ends one line, not two (an empty line between would be ignored anyway).
        if (i + 1 < n && all[i] == u'\r' && all[i + 1] == u'\n') ++i;
        start = i + 1;
    }
}

bool LineStore::addLine(QStringView line) {
    if (line.isEmpty() || line.front() == u';') return true;
    if (isSectionHeader(line)) {
        if (++itemCount_ > maxItems) return false;
        const QString name = line.mid(1, line.size() - 2).trimmed().toString();
        if (!firstSection_.contains(name))
            firstSection_.insert(name, static_cast<int>(sections_.size()));
        sections_.push_back(Section{name, {}, {}});
        return true;
    }
    if (sections_.empty()) return true;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return true;  // kept by INI readers with an empty key; never a line of the list
    if (++itemCount_ > maxItems) return false;
    Section& section = sections_.back();
    Entry entry{line.left(eq).trimmed().toString(), line.mid(eq + 1).trimmed().toString()};
    if (!section.firstEntry.contains(entry.key))
        section.firstEntry.insert(entry.key, static_cast<int>(section.entries.size()));
    section.entries.push_back(std::move(entry));
    return true;
}

const LineStore::Section* LineStore::findSection(const QString& name) const {
    const auto it = firstSection_.constFind(name);
    return it == firstSection_.constEnd() ? nullptr : &sections_[*it];
}

QStringList LineStore::sectionNames() const {
    QStringList names;
    names.reserve(static_cast<qsizetype>(sections_.size()));
    for (const Section& section : sections_) names.append(section.name);
    return names;
}

QStringList LineStore::keys(const QString& section) const {
    QStringList result;
    for (const Entry& entry : entries(section)) result.append(entry.key);
    return result;
}

const std::vector<LineStore::Entry>& LineStore::entries(const QString& section) const {
    const Section* found = findSection(section);
    return found ? found->entries : noEntries();
}

QString LineStore::value(const QString& section, const QString& key) const {
    const Section* found = findSection(section);
    if (!found) return {};
    const auto it = found->firstEntry.constFind(key);
    return it == found->firstEntry.constEnd() ? QString() : found->entries[*it].value;
}

void loadLineStore(LineCatalogue& catalogue, const QString& text) {
    catalogue.store = std::make_shared<LineStore>(text);
}

}  // namespace vemo
