/*
 * Keeps a hive file that other processes may replace at any time, with a copy of it in memory.
 * read() compares the file's stamp with that of the copy and loads only on a difference. update()
 * takes the lock, loads the file afresh, applies the change and puts a new file in place by
 * rename, so readers need no lock: they open either the old file or the new one. Damage met by
 * read() is passed to update(), so that setting aside and rewriting happen under the lock. cached_
 * may be trusted only while cachedStamp_ is set and matches.
 */
#include "platform/registry/hive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

namespace vemo::platform {

namespace {

// Holds an exclusive flock on the hive's sidecar lock file for its lifetime.
class HiveLock {
  public:
    // The lock is on a file of its own because each store replaces the hive by rename: a lock on
    // the hive would stay with the old file, and the next writer would lock the new one
    // unhindered.
    HiveLock(const QString& hivePath, mode_t mode) {
        const QByteArray lockPath = QFile::encodeName(hivePath + QStringLiteral(".lock"));
        fd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
        if (fd_ < 0) return;
        int rc = 0;
        // Waits without limit for the present holder; a signal only restarts the wait.
        do {
            rc = ::flock(fd_, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~HiveLock() {
        // Closing the descriptor gives up the lock. The lock file itself stays, so that all
        // writers keep meeting on the same one.
        if (fd_ >= 0) ::close(fd_);
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over, so that the caller can close it and see the result without the
    // destructor closing it again.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// write may take less than it was given: of 100 bytes it may take 60, and the next round goes on
// at 60 with the other 40. A result of 0 counts as failure, or the loop might never end.
bool writeAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

bool readAll(int fd, QByteArray* out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out->append(buffer, n);
    }
}

// A rename is lasting only once the folder that holds the name has been synced too.
bool fsyncFolder(const QString& folder) {
    FileDescriptor dir(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.get() >= 0 && ::fsync(dir.get()) == 0;
}

}  // namespace

// A store by rename brings in another inode, so a new file of the same size and time can still be
// told from the old one.
bool HiveFile::FileStamp::operator==(const FileStamp& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
}

HiveFile::HiveFile(QString path, QString rootName, mode_t fileMode)
    : path_(std::move(path)), rootName_(rootName), fileMode_(fileMode), cached_(rootName) {}

HiveFile::Load HiveFile::loadFromDisk(HiveDocument* doc, FileStamp* stamp,
                                      HiveDamage* damage) const {
    *doc = HiveDocument(rootName_);
    *stamp = FileStamp{};
    *damage = HiveDamage{};
    // Only ENOENT means there is no hive yet, which counts as an empty one. Any other failure,
    // such as a denied permission, must not pass for empty, or update() would overwrite a hive it
    // never read.
    FileDescriptor fd(::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return errno == ENOENT ? Load::Missing : Load::Unreadable;
    struct stat st {};
    QByteArray text;
    // Taken from the open descriptor, not the path, so the stamp belongs to the very file that is
    // read even if a rename replaces it meanwhile.
    if (::fstat(fd.get(), &st) != 0) return Load::Unreadable;
    *stamp = FileStamp{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    // A file larger than any hive is not even read into memory.
    if (st.st_size > HiveDocument::kMaxBytes) {
        damage->refused = true;
        damage->first = QStringLiteral("larger than %1 bytes").arg(HiveDocument::kMaxBytes);
        return Load::Refused;
    }
    if (!readAll(fd.get(), &text)) return Load::Unreadable;
    auto parsed = HiveDocument::salvage(text, rootName_, damage);
    if (!parsed) return Load::Refused;
    *doc = std::move(*parsed);
    return damage->lines > 0 ? Load::Damaged : Load::Ok;
}

// The reference is to cached_, whose content the next read() or update() may replace.
const HiveDocument& HiveFile::read() {
    struct stat st {};
    FileStamp now;
    if (::stat(QFile::encodeName(path_).constData(), &st) == 0)
        now = FileStamp{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    // A missing file has the default stamp, so its absence is remembered as well and the empty
    // document is served until a file appears.
    if (cachedStamp_ && *cachedStamp_ == now) return cached_;

    FileStamp stamp;
    HiveDamage damage;
    switch (loadFromDisk(&cached_, &stamp, &damage)) {
        case Load::Ok:
        case Load::Missing:
            cachedStamp_ = stamp;
            break;
        case Load::Unreadable:
            // Without a stamp the next read tries again, as the failure may pass without the file
            // changing.
            cachedStamp_.reset();
            break;
        case Load::Damaged:
        case Load::Refused: {
            // Dealt with under the lock (the update re-reads the file there first): the file is
            // kept aside and rewritten with what could be read, so the next read finds it whole.
            cachedStamp_.reset();
            HiveDocument salvaged = cached_;
            // update() may report the damage and still fail, for instance when the store fails;
            // the count shows whether it did, so that one damage is not reported twice.
            const int reportsBefore = reports_;
            // The change itself does nothing: the repair is done by update() on its own account.
            if (!update([](HiveDocument&) { return Change::Unchanged; })) {
                // Not tried again (nor copied again) until the file changes.
                cached_ = std::move(salvaged);
                cachedStamp_ = stamp;
                // Said once even when no copy could be made (a folder this user cannot write).
                if (reports_ == reportsBefore) noteDamage(damage, QString());
            }
            break;
        }
    }
    return cached_;
}

bool HiveFile::ensureFolder() const {
    const QString folder = QFileInfo(path_).absolutePath();
    // Folders can be entered by others only if the file is readable by group or others: 0644 gives
    // 0755, 0600 gives 0700.
    const mode_t dirMode = (fileMode_ & 0044) ? 0755 : 0700;
    QString partial;
    for (const QString& part : folder.split(u'/', Qt::SkipEmptyParts)) {
        partial += u'/' + part;
        // EEXIST also comes back for a plain file of that name, hence the check of the whole path
        // at the end.
        if (::mkdir(QFile::encodeName(partial).constData(), dirMode) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(folder).isDir();
}

// With ".bad" and ".bad.1" taken, the answer is ".bad.2", so earlier copies are left alone.
QString HiveFile::asideName() const {
    QString target = path_ + QStringLiteral(".bad");
    for (int n = 1; QFileInfo::exists(target) && n < 10000; ++n)
        target = path_ + QStringLiteral(".bad.%1").arg(n);
    return target;
}

// A refused file is moved, since nothing of it is used. A damaged one is copied and stays in place
// until the rewritten hive replaces it. An empty answer means that nothing was kept.
QString HiveFile::putAside(bool move) const {
    const QString target = asideName();
    if (move) {
        return ::rename(QFile::encodeName(path_).constData(),
                        QFile::encodeName(target).constData()) == 0
                   ? target
                   : QString();
    }
    return QFile::copy(path_, target) ? target : QString();
}

void HiveFile::noteDamage(const HiveDamage& what, const QString& keptAt) {
    damage_ = Damage{what, keptAt};
    ++reports_;
    const QString kept = keptAt.isEmpty()
                             ? QStringLiteral("no copy could be kept")
                             : QStringLiteral("the file as it was is kept at %1").arg(keptAt);
    const QString message =
        what.refused
            ? QStringLiteral("%1 is not a hive the client can read (%2); it starts empty, %3")
                  .arg(path_, what.first, kept)
            : QStringLiteral(
                  "%1 is damaged: %2 line(s) could not be read (first %3) and were "
                  "dropped, everything else is kept; %4")
                  .arg(path_)
                  .arg(what.lines)
                  .arg(what.first, kept);
    std::fprintf(stderr, "vemoipclient: %s\n", qPrintable(message));
}

// Temporaries are only created under the lock, so any found while holding it belong to a
// writer that died before its rename.
void HiveFile::removeStaleTemporaries() const {
    const QFileInfo info(path_);
    // Must match the template in storeAtomically; the ".lock" and ".bad" names do not start with
    // it.
    const QString prefix = info.fileName() + QStringLiteral(".tmp");
    QDir dir = info.absoluteDir();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(prefix)) dir.remove(name);
}

bool HiveFile::storeAtomically(const HiveDocument& doc) const {
    // In the hive's own folder, as rename cannot replace a file across file systems.
    QByteArray tmpl = QFile::encodeName(path_ + QStringLiteral(".tmpXXXXXX"));
    FileDescriptor fd(::mkstemp(tmpl.data()));
    if (fd.get() < 0) return false;
    // mkstemp creates the file as 0600, so the mode is set explicitly. The data is synced before
    // the rename, or a crash could leave the hive's name on a file whose content never reached the
    // disk.
    const bool written = ::fchmod(fd.get(), fileMode_) == 0 &&
                         writeAll(fd.get(), doc.serialize()) && ::fsync(fd.get()) == 0 &&
                         ::close(fd.release()) == 0;
    if (!written || ::rename(tmpl.constData(), QFile::encodeName(path_).constData()) != 0) {
        ::unlink(tmpl.constData());
        return false;
    }
    fsyncFolder(QFileInfo(path_).absolutePath());
    return true;
}

// Loading under the lock keeps the changes of other writers. change must not call update() on the
// same hive: it would open the lock file a second time and wait for ever on the lock already held
// here.
bool HiveFile::update(const std::function<Change(HiveDocument&)>& change) {
    // Comes first because the lock file lives in this folder.
    if (!ensureFolder()) return false;
    HiveLock lock(path_, fileMode_);
    if (!lock.held()) return false;
    removeStaleTemporaries();

    HiveDocument doc(rootName_);
    FileStamp stamp;
    HiveDamage damage;
    bool rewrite = false;
    switch (loadFromDisk(&doc, &stamp, &damage)) {
        case Load::Unreadable:
            return false;  // never replace what could not be read
        case Load::Refused: {
            const QString keptAt = putAside(true);
            if (keptAt.isEmpty()) return false;
            noteDamage(damage, keptAt);
            // The file has been moved away, so the stamp to remember is that of a missing one; the
            // document is empty at this point.
            stamp = FileStamp{};
            break;
        }
        case Load::Damaged: {
            // Never rewritten without a copy of what it held.
            const QString keptAt = putAside(false);
            if (keptAt.isEmpty()) return false;
            noteDamage(damage, keptAt);
            rewrite = true;
            break;
        }
        case Load::Ok:
        case Load::Missing:
            break;
    }

    const Change result = change(doc);
    // Nothing was stored, so the document is dropped and the cache stays as it was.
    if (result == Change::Refused && !rewrite) return false;
    if (result == Change::Changed || rewrite) {
        if (!storeAtomically(doc)) return false;
        cachedStamp_.reset();  // the next read picks up the new file's stamp
        // The repaired hive is stored although the change was refused, and the caller still gets
        // false for its change.
        if (result == Change::Refused) {
            cached_ = std::move(doc);
            return false;
        }
    } else {
        // The document equals the file just loaded, so its stamp holds and the next read need not
        // load it again.
        cachedStamp_ = stamp;
    }
    cached_ = std::move(doc);
    return true;
}

}  // namespace vemo::platform
