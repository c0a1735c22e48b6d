/*
 * Opens an address through the desktop's URL handler, refusing an empty or malformed one first.
 */
#include <QDesktopServices>
#include <QUrl>

#include "platform/desktop/desktop.h"

namespace vemo::platform {

bool SystemDesktop::openUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    return QDesktopServices::openUrl(parsed);
}

}  // namespace vemo::platform
