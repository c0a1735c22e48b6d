#pragma once
// Resolver servers in memory for the demo: reads start from the host's resolver, changes stay
// here, so the host's resolver never changes.

#include <QHash>
#include <mutex>

#include "platform/resolver/resolver.h"

namespace vemo::platform {

class SimulatedResolver : public ResolverBackend {
  public:
    // host is only read, and must outlive this.
    explicit SimulatedResolver(ResolverBackend& host);

    QString name() const override;
    QStringList activeServers(const QString& interfaceName) override;
    QStringList clientServers(const QString& interfaceName) override;
    QStringList automaticServers(const QString& interfaceName) override;
    bool setServers(const QString& interfaceName, const QStringList& servers) override;
    bool revert(const QString& interfaceName, const QStringList& knownAutomatic) override;

  private:
    ResolverBackend& host_;
    std::mutex mutex_;
    QHash<QString, QStringList> clientServers_;  // per interface, while set
};

}  // namespace vemo::platform
