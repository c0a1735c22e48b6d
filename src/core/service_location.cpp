/*
 * Looks for the settings relative to the executable's directory; the build-time fallback path is
 * returned without checking that it exists.
 */
#include "core/service_location.h"

#include <QDir>
#include <QFileInfo>

namespace vemo {

QString defaultServiceConfig(const QString& applicationDir) {
    const QString installed =
        QDir(applicationDir).filePath(QStringLiteral("../share/vemoipclient/service.ini"));
    if (QFileInfo::exists(installed)) return QDir::cleanPath(installed);
    return QStringLiteral(VEMO_DEFAULT_SERVICE_CONFIG);
}

}  // namespace vemo
