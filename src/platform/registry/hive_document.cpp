/*
 * Turns hive text into a tree of keys and back, and answers lookups and edits by path. Paths are
 * cut by segmentsOf and walked from root_ with case-folded names, so reading, creating and looking
 * up agree on which key is meant. salvage goes line by line, the last readable key line deciding
 * where the value lines after it go; parse is the same reading with no damage accepted. Edits of
 * values must keep a key's ordered list and its index of positions in step.
 */
#include "platform/registry/hive_document.h"

#include <algorithm>

#include "platform/registry/hive_text.h"

namespace vemo::platform {

namespace {

const QLatin1String kHeader("REGEDIT4");

// A key name is stored inside a "[...]" line, so it may not break that line.
bool isStorableName(const QString& name) {
    // A line break would cut the key line in two. A "]" is allowed, as salvage strips only the
    // first and last character of the line: "[R\a]b]" gives the name "a]b".
    return std::none_of(name.begin(), name.end(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QStringList segmentsOf(const QString& path) {
    return path.split(u'\\', Qt::SkipEmptyParts);
}

}  // namespace

// The children are owned through unique_ptr, so each is cloned in turn; the depth of the recursion
// is bounded by kMaxDepth. valueIndex holds positions, not pointers, and stays right in the copy.
std::unique_ptr<HiveDocument::Key> HiveDocument::Key::clone() const {
    auto copy = std::make_unique<Key>();
    copy->name = name;
    copy->values = values;
    copy->valueIndex = valueIndex;
    for (const auto& [folded, child] : children) copy->children.emplace(folded, child->clone());
    return copy;
}

// Names differing only in case are one value. Setting "Port" and then "PORT" leaves one entry,
// still named "Port" and in its old place, with the second value.
void HiveDocument::Key::set(const QString& valueName, const RegValue& value) {
    const QString folded = valueName.toCaseFolded();
    const auto it = valueIndex.constFind(folded);
    if (it != valueIndex.constEnd()) {
        values[*it].second = value;
        return;
    }
    // The size before the append is the position the new entry gets, so the index is filled first.
    valueIndex.insert(folded, values.size());
    values.emplace_back(valueName, value);
}

HiveDocument::HiveDocument(QString rootName)
    : rootName_(std::move(rootName)), root_(std::make_unique<Key>()) {}

// other must have a root: a document that was moved from has lost its own and may only be assigned
// to or destroyed.
HiveDocument::HiveDocument(const HiveDocument& other)
    : rootName_(other.rootName_), root_(other.root_->clone()) {}

// The old tree is freed, so pointers to its keys do not outlive the assignment.
HiveDocument& HiveDocument::operator=(const HiveDocument& other) {
    if (this != &other) {
        rootName_ = other.rootName_;
        root_ = other.root_->clone();
    }
    return *this;
}

const HiveDocument::Key* HiveDocument::findKey(const QString& path) const {
    const Key* key = root_.get();
    for (const QString& segment : segmentsOf(path)) {
        const auto it = key->children.find(segment.toCaseFolded());
        if (it == key->children.end()) return nullptr;
        key = it->second.get();
    }
    return key;
}

HiveDocument::Key* HiveDocument::findKey(const QString& path) {
    // The cast is sound because this overload runs on a non-const document, whose keys are not
    // const either.
    return const_cast<Key*>(std::as_const(*this).findKey(path));
}

// Depth and names are checked before the first key is made, so a refusal leaves the tree as it
// was. From depth 0, 512 segments are accepted and 513 refused.
HiveDocument::Key* HiveDocument::createKeyFrom(Key* start, const QStringList& segments,
                                               int startDepth) {
    if (startDepth + segments.size() > kMaxDepth) return nullptr;
    if (!std::all_of(segments.begin(), segments.end(), isStorableName)) return nullptr;
    Key* key = start;
    for (const QString& segment : segments) {
        // operator[] puts in a null pointer for a missing child; it must be filled before anything
        // else walks the tree. An existing child keeps the spelling it was first given.
        auto& child = key->children[segment.toCaseFolded()];
        if (!child) {
            child = std::make_unique<Key>();
            child->name = segment;
        }
        key = child.get();
    }
    return key;
}

bool HiveDocument::hasKey(const QString& path) const {
    return findKey(path) != nullptr;
}

bool HiveDocument::createKey(const QString& path) {
    return createKeyFrom(root_.get(), segmentsOf(path), 0) != nullptr;
}

// A missing key and a missing value give the same empty answer; hasKey tells them apart.
std::optional<RegValue> HiveDocument::value(const QString& path, const QString& name) const {
    const Key* key = findKey(path);
    if (!key) return std::nullopt;
    const auto it = key->valueIndex.constFind(name.toCaseFolded());
    if (it == key->valueIndex.constEnd()) return std::nullopt;
    return key->values[*it].second;
}

bool HiveDocument::setValue(const QString& path, const QString& name, const RegValue& value) {
    Key* key = findKey(path);
    if (!key) return false;
    key->set(name, value);
    return true;
}

bool HiveDocument::removeValue(const QString& path, const QString& name) {
    Key* key = findKey(path);
    if (!key) return false;
    const auto it = key->valueIndex.constFind(name.toCaseFolded());
    if (it == key->valueIndex.constEnd()) return false;
    // Copied out before the index entry is erased, as the loop below still needs it.
    const std::size_t at = *it;
    key->values.erase(key->values.begin() + static_cast<std::ptrdiff_t>(at));
    key->valueIndex.erase(it);
    // Entries behind the removed one have moved up by one. With a, b, c at 0, 1, 2, removing b
    // leaves a at 0 and moves c to 1.
    for (auto& index : key->valueIndex)
        if (index > at) --index;
    return true;
}

QStringList HiveDocument::valueNames(const QString& path) const {
    QStringList names;
    if (const Key* key = findKey(path))
        for (const auto& v : key->values) names << v.first;
    return names;
}

// In the order of the case-folded names, not of creation; the names are returned as first written.
// A missing key gives an empty list, as a key without subkeys does.
QStringList HiveDocument::subKeys(const QString& path) const {
    QStringList names;
    if (const Key* key = findKey(path))
        for (const auto& [folded, child] : key->children) names << child->name;
    return names;
}

QByteArray HiveDocument::serialize() const {
    QString out = kHeader + QLatin1String("\n\n");
    QString path = rootName_;
    // Depth-first, parents before their children; the path grows and shrinks by one name.
    auto write = [&](auto& self, const Key& key, bool isRoot) -> void {
        // The root is written even when empty. If A has no values and holds only B, the text has
        // "[root\A\B]" but no line for A, which reading B creates again.
        if (isRoot || !key.values.empty() || key.children.empty()) {
            out += u'[' + path + QLatin1String("]\n");
            for (const auto& [name, value] : key.values)
                out += formatValueLine(name, value) + u'\n';
            out += u'\n';
        }
        for (const auto& [folded, child] : key.children) {
            const qsizetype mark = path.size();
            path += u'\\' + child->name;
            self(self, *child, false);
            // Back to this key's own path, or the next child would be written below its sibling.
            path.truncate(mark);
        }
    };
    write(write, *root_, true);
    return out.toUtf8();
}

std::optional<HiveDocument> HiveDocument::salvage(const QByteArray& text, const QString& rootName,
                                                  HiveDamage* damage) {
    HiveDamage seen;
    // Each exit goes through here, so the caller's damage is filled on success and on refusal
    // alike.
    auto finish = [&](std::optional<HiveDocument> doc) {
        if (damage) *damage = seen;
        return doc;
    };
    auto damaged = [&](qsizetype index, const char* what) {
        // Only the first damaged line is described, the rest are counted. The index starts at 0,
        // the reported line number at 1.
        if (seen.lines++ == 0)
            seen.first = QStringLiteral("line %1: %2").arg(index + 1).arg(QLatin1String(what));
    };
    auto refuse = [&](const QString& why) {
        // Replaces the description of any earlier damaged line: the refusal is what the caller
        // needs to know.
        seen.refused = true;
        seen.first = why;
        return finish(std::nullopt);
    };
    if (text.size() > kMaxBytes)
        return refuse(QStringLiteral("larger than %1 bytes").arg(kMaxBytes));

    HiveDocument doc(rootName);
    QString content = QString::fromUtf8(text);
    if (content.startsWith(QChar(0xfeff))) content.remove(0, 1);
    // The lines are views into content, which must stay alive and unchanged until the loop ends.
    const QList<QStringView> lines = QStringView(content).split(u'\n');
    bool headerSeen = false;
    bool anyContent = false;
    Key* current = nullptr;  // the key of the last readable key line
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringView line = lines[i];
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u';')) continue;
        // Only the first line that is neither blank nor a comment can be the header; the exchange
        // makes any later "REGEDIT4" an ordinary line.
        if (!std::exchange(anyContent, true) && line.trimmed() == kHeader) {
            headerSeen = true;
            continue;
        }
        if (!headerSeen) {
            // Counted once; the line itself is read like any other.
            damaged(i, "missing REGEDIT4 header");
            headerSeen = true;
        }
        if (line.startsWith(u'[')) {
            // Cleared before the line is checked: if it turns out unreadable, the values below it
            // must not land in the previous key.
            current = nullptr;
            const QStringView section = line.trimmed();
            if (!section.endsWith(u']')) {
                damaged(i, "malformed key line");
                continue;
            }
            const QString full = section.mid(1, section.size() - 2).toString();
            // For "[hkey_current_user\Software\X]" this is "hkey_current_user", compared without
            // case; what is left, "\Software\X", gives the segments Software and X.
            const QString rootPart = full.section(u'\\', 0, 0);
            if (rootPart.compare(rootName, Qt::CaseInsensitive) != 0) {
                damaged(i, "key outside this hive's root");
                continue;
            }
            const QStringList segments = segmentsOf(full.mid(rootPart.size()));
            // Too deep refuses the whole text, while a bad name costs only its key. With depth
            // ruled out here, a null from createKeyFrom can only mean the name.
            if (segments.size() > kMaxDepth)
                return refuse(
                    QStringLiteral("line %1: key deeper than %2 levels").arg(i + 1).arg(kMaxDepth));
            current = doc.createKeyFrom(doc.root_.get(), segments, 0);
            if (!current) damaged(i, "unstorable key name");
            continue;
        }
        QString name;
        RegValue value;
        if (!current) {
            damaged(i, "value outside any readable key");
            continue;
        }
        if (!parseValueLine(line, &name, &value)) {
            damaged(i, "malformed value line");
            continue;
        }
        // A value given twice keeps the later data, and a key line that appears again adds to the
        // same key.
        current->set(name, value);
    }
    return finish(std::move(doc));
}

std::optional<HiveDocument> HiveDocument::parse(const QByteArray& text, const QString& rootName,
                                                QString* error) {
    HiveDamage damage;
    auto doc = salvage(text, rootName, &damage);
    // A refusal can come with no damaged line counted, so both are tested.
    if (damage.lines == 0 && !damage.refused) return doc;
    if (error) *error = damage.first;
    return std::nullopt;
}

}  // namespace vemo::platform
