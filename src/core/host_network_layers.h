#pragma once
// The real host tables and the system resolver of one client run. Lives as long as the Env it
// was installed in.

#include <QString>
#include <memory>

namespace vemo {

struct Env;

namespace platform {
class Firewall;
class NetTables;
class ResolverBackend;
class SimulatedNetTables;
}  // namespace platform

class HostNetworkLayers {
  public:
    HostNetworkLayers();
    ~HostNetworkLayers();
    // Creates the tables over rtnetlink and the resolver backend `resolverSetting` names ("" =
    // detect; see platform/resolver/resolver.h), mounts the TCP/IP interface keys on
    // env.registry, makes the firewall layer (nftables) and sets env.nettables, env.resolver and
    // env.firewall. False with *error for a setting it
    // does not understand (env is then left as it was). Why DNS changes may not take effect
    // (ResolverBackend::limitation) is written to standard error here.
    bool install(Env& env, const QString& resolverSetting, QString* error);
    // The same, with tables and servers in memory that start as a copy of the host's: the
    // client's changes stay there and the host's own are only read; no firewall table is made.
    bool installSimulated(Env& env, const QString& resolverSetting, QString* error);

    // The in-memory tables of installSimulated (nullptr otherwise).
    platform::SimulatedNetTables* simulatedTables() const { return simulatedTables_; }

  private:
    std::unique_ptr<platform::NetTables> tables_;
    std::unique_ptr<platform::ResolverBackend> resolver_;
    std::unique_ptr<platform::Firewall> firewall_;
    std::unique_ptr<platform::NetTables> hostTables_;
    std::unique_ptr<platform::ResolverBackend> hostResolver_;
    platform::SimulatedNetTables* simulatedTables_ = nullptr;
};

}  // namespace vemo
