#include "platform/registry/hive_document.h"

#include <algorithm>

#include "platform/registry/hive_text.h"

namespace vemo::platform {

namespace {

const QLatin1String kHeader("REGEDIT4");

// A key name is stored inside a "[...]" line, so it may not break that line.
bool isStorableName(const QString& name) {
    return std::none_of(name.begin(), name.end(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

auto findNamed(auto& values, const QString& name) {
    const QString folded = name.toCaseFolded();
    return std::find_if(values.begin(), values.end(),
                        [&](const auto& v) { return v.first.toCaseFolded() == folded; });
}

}  // namespace

HiveDocument::HiveDocument(QString rootName) : rootName_(std::move(rootName)) {
    keys_.emplace(QString(), Key{});
}

QStringList HiveDocument::segments(const QString& path) {
    return path.split(u'\\', Qt::SkipEmptyParts);
}

QString HiveDocument::foldedPath(const QStringList& segments) {
    return segments.join(u'\\').toCaseFolded();
}

HiveDocument::Key* HiveDocument::findKey(const QString& path) {
    const auto it = keys_.find(foldedPath(segments(path)));
    return it == keys_.end() ? nullptr : &it->second;
}

const HiveDocument::Key* HiveDocument::findKey(const QString& path) const {
    const auto it = keys_.find(foldedPath(segments(path)));
    return it == keys_.end() ? nullptr : &it->second;
}

bool HiveDocument::hasKey(const QString& path) const {
    return findKey(path) != nullptr;
}

bool HiveDocument::createKey(const QString& path) {
    const QStringList parts = segments(path);
    if (!std::all_of(parts.begin(), parts.end(), isStorableName)) return false;
    for (qsizetype n = 1; n <= parts.size(); ++n) {
        const QStringList prefix = parts.mid(0, n);
        keys_.try_emplace(foldedPath(prefix), Key{prefix.join(u'\\'), {}});
    }
    return true;
}

std::optional<RegValue> HiveDocument::value(const QString& path, const QString& name) const {
    const Key* key = findKey(path);
    if (!key) return std::nullopt;
    const auto it = findNamed(key->values, name);
    if (it == key->values.end()) return std::nullopt;
    return it->second;
}

bool HiveDocument::setValue(const QString& path, const QString& name, const RegValue& value) {
    Key* key = findKey(path);
    if (!key) return false;
    const auto it = findNamed(key->values, name);
    if (it == key->values.end())
        key->values.emplace_back(name, value);
    else
        it->second = value;
    return true;
}

bool HiveDocument::removeValue(const QString& path, const QString& name) {
    Key* key = findKey(path);
    if (!key) return false;
    const auto it = findNamed(key->values, name);
    if (it == key->values.end()) return false;
    key->values.erase(it);
    return true;
}

QStringList HiveDocument::valueNames(const QString& path) const {
    QStringList names;
    if (const Key* key = findKey(path))
        for (const auto& v : key->values) names << v.first;
    return names;
}

QStringList HiveDocument::subKeys(const QString& path) const {
    const QStringList parent = segments(path);
    QStringList names;
    if (!findKey(path)) return names;
    for (const auto& [folded, key] : keys_) {
        const QStringList parts = segments(key.path);
        if (parts.size() == parent.size() + 1 &&
            foldedPath(parts.mid(0, parent.size())) == foldedPath(parent))
            names << parts.last();
    }
    return names;
}

QByteArray HiveDocument::serialize() const {
    QString out = kHeader + QLatin1String("\n\n");
    for (const auto& [folded, key] : keys_) {
        out += u'[' + rootName_ + (key.path.isEmpty() ? QString() : u'\\' + key.path) +
               QLatin1String("]\n");
        for (const auto& [name, value] : key.values) out += formatValueLine(name, value) + u'\n';
        out += u'\n';
    }
    return out.toUtf8();
}

std::optional<HiveDocument> HiveDocument::parse(const QByteArray& text, const QString& rootName,
                                                QString* error) {
    HiveDocument doc(rootName);
    QString content = QString::fromUtf8(text);
    if (content.startsWith(QChar(0xfeff))) content.remove(0, 1);
    const QStringList lines = content.split(u'\n');
    auto fail = [&](qsizetype index, const char* what) -> std::optional<HiveDocument> {
        if (error) *error = QStringLiteral("line %1: %2").arg(index + 1).arg(QLatin1String(what));
        return std::nullopt;
    };
    bool headerSeen = false;
    QString currentPath;
    bool inKey = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u';')) continue;
        if (!headerSeen) {
            if (line.trimmed() != kHeader) return fail(i, "missing REGEDIT4 header");
            headerSeen = true;
            continue;
        }
        if (line.startsWith(u'[')) {
            const QString section = line.trimmed();
            if (!section.endsWith(u']')) return fail(i, "malformed key line");
            const QString full = section.mid(1, section.size() - 2);
            const QString rootPart = full.section(u'\\', 0, 0);
            if (rootPart.compare(rootName, Qt::CaseInsensitive) != 0)
                return fail(i, "key outside this hive's root");
            currentPath = full.mid(rootPart.size());
            if (!doc.createKey(currentPath)) return fail(i, "unstorable key name");
            inKey = true;
            continue;
        }
        QString name;
        RegValue value;
        if (!inKey) return fail(i, "value outside any key");
        if (!parseValueLine(line, &name, &value)) return fail(i, "malformed value line");
        doc.setValue(currentPath, name, value);
    }
    if (!headerSeen && !text.trimmed().isEmpty()) return fail(0, "missing REGEDIT4 header");
    return doc;
}

}  // namespace vemo::platform
