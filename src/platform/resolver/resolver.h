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
    // Whether each interface's servers are asked over that interface, every query going to the
    // interfaces the resolver routes it to (systemd-resolved): servers given to the local
    // interface while a tunnel is up would be asked in the clear on the local network.
    virtual bool asksServersOverTheirInterface() const { return false; }

    // Told that another program rewrote the servers while the client's were in force, with the
    // IPv4 servers that program put in: the servers the interfaces are to get back now. True
    // once that is recorded: the client's servers are then written again over the other
    // program's file, whose lines come back on revert. False leaves the file as the other
    // program wrote it.
    using RewriteHandler = std::function<bool(const QStringList& theirServers)>;
    // Backends whose servers no other program rewrites (systemd-resolved keeps each link's
    // apart) never call it. Without a handler the client's servers are written again at once.
    virtual void setRewriteHandler(RewriteHandler handler) { (void)handler; }
    // Whether the client's servers are watched now, to be written again when another program
    // rewrites them (from setServers until revert).
    virtual bool watchingServers() const { return false; }
};

// resolv.conf at `path`: the client's servers replace the active "nameserver" lines, which are
// kept in the file as comments and come back on revert; every other line is left alone. While
// the client's servers are in force the file is watched (inotify on its folder, in the thread's
// event loop): another program's file, written in place or renamed over it, is kept behind the
// client's servers the same way, and the rewrite handler is told first.
std::unique_ptr<ResolverBackend> makeResolvConfBackend(const QString& path);
// systemd-resolved on the system bus (or the bus at `busAddress` when not empty). The client's
// servers for a link come with the routing domain "~." and the default route on it, set first,
// so every query goes to that link; revert takes all of it back (RevertLink).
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
