// Clearing the browser traces of the client's banner views before a line change.
#include "core/client_state.h"
#include "core/comm.h"
#include "platform/webdata/webdata.h"

namespace vemo {

QString getwebdatadir() {
    const QString configured = cs().env.webDataDir;
    return configured.isEmpty() ? platform::defaultWebDataDir() : configured;
}

QString getcookiedir() {
    return platform::webCookiesDir(getwebdatadir());
}

bool deletefiles(const QString& pattern) {
    return platform::deleteWebDataFiles(getwebdatadir(), pattern);
}

void clearcookies() {
    deletefiles(getcookiedir() + QStringLiteral("/*.txt"));
}

void clearurlcache() {
    const QString root = getwebdatadir();
    platform::clearWebDataFolder(root, platform::webCacheDir(root));
}

}  // namespace vemo
