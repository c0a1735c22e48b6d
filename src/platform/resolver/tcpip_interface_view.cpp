// The TCP/IP interface keys as a live view onto the resolver: one subkey per interface.
#include <net/if.h>

#include "platform/registry/registry.h"
#include "platform/resolver/ipv4_text.h"
#include "platform/resolver/resolver.h"

namespace vemo::platform {

namespace {

const QString kInterfacesKey =
    QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces");

// Interfaces are direct subkeys, so a name with a backslash is a deeper path and is refused. The
// kernel is asked on each call, so interfaces that come and go need no bookkeeping here; index 0
// means no such interface.
bool interfaceExists(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('\\'))) return false;
    return if_nametoindex(name.toUtf8().constData()) != 0;
}

// Registry value names are compared without regard to case.
bool isName(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Keeps no values of its own: reads ask the resolver at that moment and writes change it at once.
class TcpipInterfaceView : public RegistryView {
  public:
    explicit TcpipInterfaceView(ResolverBackend& resolver) : resolver_(resolver) {}

    bool hasKey(const QString& subKey) override {
        return subKey.isEmpty() || interfaceExists(subKey);
    }

    std::optional<RegValue> read(const QString& subKey, const QString& name) override {
        if (!interfaceExists(subKey)) return std::nullopt;
        // An existing interface without servers reads as an empty string, not as a missing value.
        if (isName(name, "NameServer"))
            return RegValue::string(resolver_.clientServers(subKey).join(QLatin1Char(',')));
        if (isName(name, "DhcpNameServer"))
            return RegValue::string(resolver_.automaticServers(subKey).join(QLatin1Char(',')));
        return std::nullopt;
    }

    bool write(const QString& subKey, const QString& name, const RegValue& value) override {
        if (!interfaceExists(subKey) || value.type != RegValue::Type::String) return false;
        QStringList servers;
        // The list is parsed before the name is looked at, so malformed text changes nothing.
        if (!parseServerList(value.text, &servers)) return false;
        // Clearing NameServer means going back to automatic servers, hence revert() with no list.
        if (isName(name, "NameServer"))
            return servers.isEmpty() ? resolver_.revert(subKey, {})
                                     : resolver_.setServers(subKey, servers);
        // Writing DhcpNameServer also reverts, but hands over the servers to go back to.
        if (isName(name, "DhcpNameServer")) return resolver_.revert(subKey, servers);
        return false;
    }

  private:
    ResolverBackend& resolver_;
};

}  // namespace

// The mounted view keeps a reference to resolver, which must outlive its use through the registry.
void installTcpipInterfaceView(Registry& registry, ResolverBackend& resolver) {
    registry.mount(RegRoot::LocalMachine, kInterfacesKey,
                   std::make_shared<TcpipInterfaceView>(resolver));
}

}  // namespace vemo::platform
