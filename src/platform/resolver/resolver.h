#pragma once
// The system resolver's DNS servers per interface. Two backends: systemd-resolved over D-Bus
// (servers per link) and a resolv.conf file (one list for every interface). Only IPv4 servers
// are reported: the client steers IPv4 only.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vemo::platform {

class NetTables;
class Registry;

class ResolverBackend {
  public:
    virtual ~ResolverBackend() = default;
    virtual QString name() const = 0;
    // Servers the resolver uses for the interface now.
    virtual QStringList activeServers(const QString& interfaceName) = 0;
    // Servers the client set for the interface and has not taken back; empty otherwise.
    virtual QStringList clientServers(const QString& interfaceName) = 0;
    // The interface's own servers: those it had before the client's change, or uses now.
    virtual QStringList automaticServers(const QString& interfaceName) = 0;
    // Makes the resolver use exactly these servers for the interface (not empty).
    virtual bool setServers(const QString& interfaceName, const QStringList& servers) = 0;
    // Takes the client's servers back so the interface runs on its own servers again. When
    // none come back, `knownAutomatic` (what the interface had before, as recorded by the
    // caller) is put in place instead.
    virtual bool revert(const QString& interfaceName, const QStringList& knownAutomatic) = 0;
    // Why changes through this backend may not take effect (or not for long), one sentence;
    // empty when nothing stands in their way.
    virtual QString limitation() const { return {}; }
    // Whether servers belong to an interface and go with it (systemd-resolved), or are one list
    // for the whole machine that outlives any interface (a resolv.conf).
    virtual bool serversPerInterface() const { return true; }
};

// resolv.conf at `path`: the client's servers replace the active "nameserver" lines, which are
// kept in the file as comments and come back on revert; every other line is left alone.
std::unique_ptr<ResolverBackend> makeResolvConfBackend(const QString& path);
// systemd-resolved on the system bus (or the bus at `busAddress` when not empty).
std::unique_ptr<ResolverBackend> makeResolvedBackend(const QString& busAddress = {});
// Whether systemd-resolved answers on the system bus (or the bus at `busAddress`).
bool resolvedAnswers(const QString& busAddress = {});

// What a resolv.conf is, which tells who the system resolver asks.
enum class ResolvConfKind {
    Missing,
    ResolvedLink,  // a link to systemd-resolved's stub-resolv.conf or resolv.conf
    ResolvedCopy,  // a plain file naming only resolved's stub listener (127.0.0.53)
    PlainFile,     // a file of its own: the system reads its servers
    ManagedLink,   // a link to a file another manager writes (NetworkManager, resolvconf)
};
ResolvConfKind resolvConfKind(const QString& path);

// The backend for what the resolv.conf at `path` is: systemd-resolved (at `busAddress`) when the
// file is resolved's, the file itself otherwise (also when resolved answers on the bus, since
// the system does not ask it then); resolvedAnswers is asked only when it matters. When changes
// cannot take effect (the file is resolved's but resolved does not answer) the backend refuses
// them and says why in limitation(); a file behind another manager's link says it may be
// rewritten.
std::unique_ptr<ResolverBackend> chooseResolverBackend(const QString& path,
                                                       const std::function<bool()>& resolvedAnswers,
                                                       const QString& busAddress = {});

// The backend a setting names: "systemd-resolved", "systemd-resolved:BUSADDRESS",
// "resolvconf:PATH"; empty = chosen by what /etc/resolv.conf is (chooseResolverBackend).
// nullptr with *error set for a setting it does not understand.
std::unique_ptr<ResolverBackend> makeResolverBackend(const QString& setting, QString* error);
// The setting from the environment (VEMO_RESOLVER).
QString resolverSettingFromEnvironment();

// Mounts the TCP/IP interface keys at HKEY_LOCAL_MACHINE
// "SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces": one subkey per interface
// name, values "NameServer" (servers the client set, "" when the interface runs on its own)
// and "DhcpNameServer" (the interface's own servers), lists joined by ",". Writing
// "NameServer" sets the servers ("" takes them back); writing "DhcpNameServer" takes the
// client's servers back, naming the servers the interface had as a fallback.
void installTcpipInterfaceView(Registry& registry, ResolverBackend& resolver);

}  // namespace vemo::platform
