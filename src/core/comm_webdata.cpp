// Clearing the browser traces of the client's banner views before a line change.
#include "core/comm.h"
#include "platform/webdata/webdata.h"

namespace vemo {

// An empty setting selects the platform's default folder. The functions below all resolve the
// setting here, so they work on the same root.
QString webDataFolder(const QString& configured) {
    return configured.isEmpty() ? platform::defaultWebDataDir() : configured;
}

QString getCookieDir(const QString& configured) {
    return platform::webCookiesDir(webDataFolder(configured));
}

bool deleteFiles(const QString& configured, const QString& pattern) {
    return platform::deleteWebDataFiles(webDataFolder(configured), pattern);
}

void clearCookies(const QString& configured) {
    deleteFiles(configured, getCookieDir(configured) + QStringLiteral("/*.txt"));
}

void clearUrlCache(const QString& configured) {
    // Resolved once, so that the cache folder below is derived from the very root passed beside
    // it.
    const QString root = webDataFolder(configured);
    platform::clearWebDataFolder(root, platform::webCacheDir(root));
}

}  // namespace vemo
