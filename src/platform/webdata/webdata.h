#pragma once
// The client's own web data (cookie files and cache of its banner views) and its clearing.
// Deletion never leaves the web data folder: a request that resolves outside it is refused.

#include <QString>

namespace vemo::platform {

// "$XDG_DATA_HOME/vemoipclient/web" (~/.local/share when the variable is unset).
QString defaultWebDataDir();
// The folders below a web data folder: cookie files ("*.txt") and the page cache.
QString webCookiesDir(const QString& webDataDir);
QString webCacheDir(const QString& webDataDir);

// Deletes the files matching pattern, a folder path followed by a file name that may hold the
// wildcards * ? [..]. Refused (false) when the folder is not inside webDataDir or does not exist.
// True when every matching file was deleted (also when none matched).
bool deleteWebDataFiles(const QString& webDataDir, const QString& pattern);

// Removes everything inside folder (which stays); symbolic links are removed, never followed.
// Refused (false) when folder is not inside webDataDir. A missing folder counts as empty.
bool clearWebDataFolder(const QString& webDataDir, const QString& folder);

}  // namespace vemo::platform
