/*
 * Serves registry calls from two hive files, one per root, with mounted views laid over parts of
 * the tree. Each key or value call first asks findMount() whether a view covers the path. If none
 * does, it works on the root's HiveFile under mutex_. Changes go through HiveFile::update(), whose
 * callback decides on the freshly read content whether anything is stored. findMount() takes and
 * releases the same non-recursive mutex, so it has to run before the caller locks.
 */
#include "platform/registry/hive_registry.h"

#include <QDir>
#include <algorithm>

namespace vemo::platform {

namespace {

using Change = HiveFile::Change;

QStringList foldedSegments(const QString& path) {
    // Empty parts are dropped, so leading, trailing and doubled backslashes make no difference
    // when paths are compared.
    return path.toCaseFolded().split(u'\\', Qt::SkipEmptyParts);
}

QString userConfigFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value counts as unset, or the hive's place would depend on the working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/vemoipclient");
}

}  // namespace

HiveRegistry::HiveRegistry(const QString& userHivePath, const QString& machineHivePath)
    : user_(userHivePath, QStringLiteral("HKEY_CURRENT_USER"), 0600),
      machine_(machineHivePath, QStringLiteral("HKEY_LOCAL_MACHINE"), 0600) {}

QString HiveRegistry::defaultUserHivePath() {
    return userConfigFolder() + QStringLiteral("/user.reg");
}

QString HiveRegistry::userMachineHivePath() {
    return userConfigFolder() + QStringLiteral("/machine.reg");
}

QString HiveRegistry::defaultMachineHivePath() {
    return QStringLiteral("/var/lib/vemoipclient/machine.reg");
}

// The pointer is to a member, and callers hold mutex_ for as long as they use it. A value outside
// the enum gives nullptr, which they turn into their failure result.
HiveFile* HiveRegistry::hive(RegRoot root) {
    switch (root) {
        case RegRoot::CurrentUser:
            return &user_;
        case RegRoot::LocalMachine:
            return &machine_;
    }
    return nullptr;
}

HiveRegistry::MountHit HiveRegistry::findMount(RegRoot root, const QString& path) {
    std::lock_guard guard(mutex_);
    const QStringList target = foldedSegments(path);
    const Mount* best = nullptr;
    for (const Mount& m : mounts_) {
        if (m.root != root || m.prefix.size() > target.size()) continue;
        // Whole segments are compared, so a mount at "A\B" covers "a\b\C" but not "A\BC".
        if (target.mid(0, m.prefix.size()) != m.prefix) continue;
        // Of two mounts with the same prefix the earlier one stays, because only a longer prefix
        // replaces the best so far.
        if (!best || m.prefix.size() > best->prefix.size()) best = &m;
    }
    if (!best) return {};
    // The view gets the rest of the path in the caller's own spelling. With a mount at "A\B", the
    // path "a\b\Sub\Key" gives "Sub\Key", and the mount point itself gives an empty subKey.
    const QStringList original = path.split(u'\\', Qt::SkipEmptyParts);
    return {best->view, original.mid(best->prefix.size()).join(u'\\')};
}

void HiveRegistry::mount(RegRoot root, const QString& prefix, std::shared_ptr<RegistryView> view) {
    std::lock_guard guard(mutex_);
    mounts_.push_back(Mount{root, foldedSegments(prefix), std::move(view)});
}

std::optional<HiveFile::Damage> HiveRegistry::damage(RegRoot root) {
    std::lock_guard guard(mutex_);
    HiveFile* file = hive(root);
    if (!file) return std::nullopt;
    // Reading first brings the file's present state in, so damage is reported even when nothing
    // has used the hive yet.
    file->read();
    return file->damage();
}

bool HiveRegistry::openKey(RegRoot root, const QString& path, bool create) {
    // Under a mount, create has no effect: the key exists only if the view says so.
    if (const MountHit m = findMount(root, path); m.view) return m.view->hasKey(m.subKey);
    std::lock_guard guard(mutex_);
    HiveFile* file = hive(root);
    if (!file) return false;
    if (file->read().hasKey(path)) return true;
    if (!create) return false;
    return file->update([&](HiveDocument& doc) {
        // Checked again because another process may have created the key between the read above
        // and the locked read.
        if (doc.hasKey(path)) return Change::Unchanged;
        return doc.createKey(path) ? Change::Changed : Change::Refused;
    });
}

std::optional<RegValue> HiveRegistry::readValue(RegRoot root, const QString& path,
                                                const QString& name) {
    if (const MountHit m = findMount(root, path); m.view) return m.view->read(m.subKey, name);
    std::lock_guard guard(mutex_);
    HiveFile* file = hive(root);
    if (!file) return std::nullopt;
    return file->read().value(path, name);
}

bool HiveRegistry::writeValue(RegRoot root, const QString& path, const QString& name,
                              const RegValue& value) {
    if (const MountHit m = findMount(root, path); m.view)
        return m.view->write(m.subKey, name, value);
    std::lock_guard guard(mutex_);
    HiveFile* file = hive(root);
    if (!file) return false;
    return file->update([&](HiveDocument& doc) {
        // Writing never creates a key; openKey() with create set, or appendValue(), does that.
        if (!doc.hasKey(path)) return Change::Refused;
        const auto old = doc.value(path, name);
        // An equal value counts as success without the file being stored again.
        if (old && old->type == value.type && old->text == value.text && old->dword == value.dword)
            return Change::Unchanged;
        doc.setValue(path, name, value);
        return Change::Changed;
    });
}

bool HiveRegistry::deleteValue(RegRoot root, const QString& path, const QString& name) {
    // RegistryView has no way to delete, so nothing under a mount can be removed.
    if (findMount(root, path).view) return false;
    std::lock_guard guard(mutex_);
    HiveFile* file = hive(root);
    if (!file) return false;
    return file->update([&](HiveDocument& doc) {
        // Deleting a value that isn't there is refused, so the caller gets false.
        return doc.removeValue(path, name) ? Change::Changed : Change::Refused;
    });
}

QString HiveRegistry::appendValue(RegRoot root, const QString& path, const RegValue& value) {
    if (findMount(root, path).view) return {};
    std::lock_guard guard(mutex_);
    HiveFile* file = hive(root);
    if (!file) return {};
    QString name;
    // The name is chosen on the content read under the hive's file lock: a name picked from an
    // earlier read could be taken meanwhile by another process, and one of the two values lost.
    const bool stored = file->update([&](HiveDocument& doc) {
        if (!doc.hasKey(path) && !doc.createKey(path)) return Change::Refused;
        qulonglong next = 1;
        // A name that isn't a number converts to 0 and leaves the sequence alone. With
        // "0000000007" and "abc" present, next becomes 8 and the new name is "0000000008".
        for (const QString& existing : doc.valueNames(path))
            next = std::max(next, existing.toULongLong() + 1);
        name = QStringLiteral("%1").arg(next, 10, 10, QLatin1Char('0'));
        return doc.setValue(path, name, value) ? Change::Changed : Change::Refused;
    });
    // The callback sets name before the file is stored, so it is handed out only once storing
    // succeeded.
    return stored ? name : QString();
}

QStringList HiveRegistry::valueNames(RegRoot root, const QString& path) {
    // Views can't list their contents, so a mounted path gives an empty list and the hive below it
    // is not consulted.
    if (findMount(root, path).view) return {};
    std::lock_guard guard(mutex_);
    HiveFile* file = hive(root);
    return file ? file->read().valueNames(path) : QStringList();
}

QStringList HiveRegistry::subKeys(RegRoot root, const QString& path) {
    if (findMount(root, path).view) return {};
    std::lock_guard guard(mutex_);
    HiveFile* file = hive(root);
    return file ? file->read().subKeys(path) : QStringList();
}

}  // namespace vemo::platform
