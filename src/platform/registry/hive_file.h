#pragma once
// A hive file on disk: cached reads, and changes made under an exclusive lock on a fresh read and
// stored by atomic replacement, so concurrent processes never lose each other's values and a
// crash mid-write leaves the previous file whole.
//
// A damaged file loses only what is damaged: every key and value that can be read is kept, a
// copy of the file as it was is put beside it ("<file>.bad", or "<file>.bad.N" when that
// exists), the file is rewritten with what could be read, and the damage is reported once (on
// standard error, and by damage()). A file beyond what any real hive holds (too large, keys too
// deep) is moved aside whole under the same name and the hive starts empty.

#include <sys/stat.h>
#include <QString>
#include <functional>
#include <optional>

#include "platform/registry/hive_document.h"

namespace vemo::platform {

class HiveFile {
  public:
    enum class Change { Unchanged, Changed, Refused };

    HiveFile(QString path, QString rootName, mode_t fileMode);

    const QString& path() const { return path_; }
    // The current content; re-read only when the file changed on disk.
    const HiveDocument& read();
    // Applies change to the freshly read content under the lock and stores the result when it
    // reports Changed. True when the change was made (or was not needed) and stored.
    bool update(const std::function<Change(HiveDocument&)>& change);
    // The damage this instance found in the file (the last time it found any), with where the
    // copy of the damaged file was put ("" when it could not be kept).
    struct Damage {
        HiveDamage what;
        QString keptAt;
    };
    const std::optional<Damage>& damage() const { return damage_; }

  private:
    struct FileStamp {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        timespec mtime{};
        bool operator==(const FileStamp& o) const;
    };
    enum class Load { Ok, Missing, Unreadable, Damaged, Refused };

    Load loadFromDisk(HiveDocument* doc, FileStamp* stamp, HiveDamage* damage) const;
    // The free "<file>.bad[.N]" name.
    QString asideName() const;
    // Moves (refused) or copies (damaged) the file aside; "" when that failed.
    QString putAside(bool move) const;
    void noteDamage(const HiveDamage& what, const QString& keptAt);
    void removeStaleTemporaries() const;
    bool storeAtomically(const HiveDocument& doc) const;
    bool ensureFolder() const;

    QString path_;
    QString rootName_;
    mode_t fileMode_;
    HiveDocument cached_;
    std::optional<FileStamp> cachedStamp_;
    std::optional<Damage> damage_;
    int reports_ = 0;
};

}  // namespace vemo::platform
