#include <QProcessEnvironment>

#include "platform/resolver/resolver.h"

namespace vemo::platform {

namespace {
const QString kResolvedName = QStringLiteral("systemd-resolved");
const QString kResolvConfPrefix = QStringLiteral("resolvconf:");
const QString kDefaultResolvConf = QStringLiteral("/etc/resolv.conf");
}  // namespace

std::unique_ptr<ResolverBackend> makeResolverBackend(const QString& setting, QString* error) {
    if (setting.isEmpty())
        return resolvedAnswers() ? makeResolvedBackend()
                                 : makeResolvConfBackend(kDefaultResolvConf);
    if (setting == kResolvedName) return makeResolvedBackend();
    if (setting.startsWith(kResolvedName + QLatin1Char(':')))
        return makeResolvedBackend(setting.mid(kResolvedName.size() + 1));
    if (setting.startsWith(kResolvConfPrefix) && setting.size() > kResolvConfPrefix.size())
        return makeResolvConfBackend(setting.mid(kResolvConfPrefix.size()));
    if (error)
        *error = QStringLiteral(
                     "unknown resolver setting \"%1\" (use systemd-resolved or resolvconf:PATH)")
                     .arg(setting);
    return nullptr;
}

QString resolverSettingFromEnvironment() {
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("VEMO_RESOLVER"));
}

}  // namespace vemo::platform
