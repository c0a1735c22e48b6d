#pragma once
// A hive file on disk: cached reads, and changes made under an exclusive lock on a fresh read and
// stored by atomic replacement, so concurrent processes never lose each other's values and a
// crash mid-write leaves the previous file whole.
//
// A file that does not parse is never overwritten: it is renamed to "<file>.bad" (or
// "<file>.bad.N" when that exists) and the hive starts empty, so the client keeps working and
// the old content stays on disk for inspection.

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

  private:
    struct FileStamp {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        timespec mtime{};
        bool operator==(const FileStamp& o) const;
    };
    enum class Load { Ok, Missing, Unreadable, Bad };

    Load loadFromDisk(HiveDocument* doc, FileStamp* stamp) const;
    void quarantine() const;
    void removeStaleTemporaries() const;
    bool storeAtomically(const HiveDocument& doc) const;
    bool ensureFolder() const;

    QString path_;
    QString rootName_;
    mode_t fileMode_;
    HiveDocument cached_;
    std::optional<FileStamp> cachedStamp_;
};

}  // namespace vemo::platform
