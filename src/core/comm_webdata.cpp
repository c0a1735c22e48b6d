// Clearing the browser traces of the client's banner views before a line change.
#include "core/client_state.h"
#include "core/comm.h"
#include "platform/webdata/webdata.h"

namespace vemo {

QString webDataFolder() {
    const QString configured = cs().env.webDataDir;
    return configured.isEmpty() ? platform::defaultWebDataDir() : configured;
}

QString getCookieDir() {
    return platform::webCookiesDir(webDataFolder());
}

bool deleteFiles(const QString& pattern) {
    return platform::deleteWebDataFiles(webDataFolder(), pattern);
}

void clearCookies() {
    deleteFiles(getCookieDir() + QStringLiteral("/*.txt"));
}

void clearUrlCache() {
    const QString root = webDataFolder();
    platform::clearWebDataFolder(root, platform::webCacheDir(root));
}

}  // namespace vemo
