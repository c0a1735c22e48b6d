/*
 * Builds the web data paths and deletes below them. Both deleting functions turn their Qt strings
 * into filesystem paths in the local file name encoding and must pass isInside before they touch
 * an entry. An entry that cannot be removed turns the result to false but the loop goes on; a
 * folder that cannot be read ends it with false.
 */
#include "platform/webdata/webdata.h"

#include <fnmatch.h>
#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

namespace vemo::platform {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

// Both sides are resolved through symbolic links first, so a link inside the web data folder
// that points elsewhere does not count as inside.
bool isInside(const fs::path& root, const fs::path& candidate) {
    std::error_code ec;
    // canonical needs an existing path, so a missing root refuses every candidate;
    // weakly_canonical below accepts a candidate whose last parts do not exist yet.
    const fs::path realRoot = fs::canonical(root, ec);
    if (ec) return false;
    const fs::path real = fs::weakly_canonical(candidate, ec);
    if (ec) return false;
    // Compared name by name, not as text: /d/web2 is not inside /d/web. The root itself counts as
    // inside.
    auto r = realRoot.begin();
    auto c = real.begin();
    for (; r != realRoot.end(); ++r, ++c)
        if (c == real.end() || *r != *c) return false;
    return true;
}

}  // namespace

QString defaultWebDataDir() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/vemoipclient/web");
}

QString webCookiesDir(const QString& webDataDir) {
    return webDataDir + QStringLiteral("/cookies");
}

QString webCacheDir(const QString& webDataDir) {
    return webDataDir + QStringLiteral("/cache");
}

bool deleteWebDataFiles(const QString& webDataDir, const QString& pattern) {
    const qsizetype slash = pattern.lastIndexOf(u'/');
    if (slash < 0 || webDataDir.isEmpty()) return false;
    const fs::path folder =
        toPath(pattern.left(slash).isEmpty() ? QStringLiteral("/") : pattern.left(slash));
    const QByteArray namePattern = QFile::encodeName(pattern.mid(slash + 1));
    std::error_code ec;
    if (namePattern.isEmpty() || !isInside(toPath(webDataDir), folder) ||
        !fs::is_directory(folder, ec))
        return false;
    bool allDeleted = true;
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // With no flags set, * also matches names that start with a dot.
            if (::fnmatch(namePattern.constData(), name.c_str(), 0) != 0) continue;
            // is_directory follows links, hence the second test: a link to a directory is removed
            // as a link and its target stays.
            if (entry.is_directory(ec) && !entry.is_symlink(ec)) continue;  // files only
            std::error_code removeError;
            fs::remove(entry.path(), removeError);
            if (removeError) allDeleted = false;
        }
    } catch (const fs::filesystem_error&) {
        return false;
    }
    return allDeleted;
}

bool clearWebDataFolder(const QString& webDataDir, const QString& folder) {
    const fs::path target = toPath(folder);
    std::error_code ec;
    if (webDataDir.isEmpty() || !isInside(toPath(webDataDir), target)) return false;
    if (!fs::exists(fs::symlink_status(target, ec))) return true;
    // symlink_status does not follow the link, so a folder that is itself a link is refused even
    // when it points inside.
    if (!fs::is_directory(fs::symlink_status(target, ec))) return false;
    bool cleared = true;
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(target)) {
            std::error_code removeError;
            fs::remove_all(entry.path(), removeError);
            if (removeError) cleared = false;
        }
    } catch (const fs::filesystem_error&) {
        return false;
    }
    return cleared;
}

}  // namespace vemo::platform
