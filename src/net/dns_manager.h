#pragma once
// DNS manager: finds the local adapter (the one carrying the default gateway), records its
// servers, writes server lists for it and for the tunnel's adapter through the TCP/IP interface
// keys of the machine hive, and puts the local servers back. It owns what it learnt of the local
// servers and whether the client's are set; every write is journalled (host_journal.h) until
// the adapter is back as it was.
// The interface keys' "NameServer" value lists the servers the client set (its own resolver
// lines, maybe left by a client that died); they are never taken for the user's servers: what is
// recorded and put back is the adapter's own servers ("DhcpNameServer").
// With a resolver that asks each link's servers over that link (systemd-resolved) the tunnel's
// servers go to the tunnel's adapter only, which then takes every query: the local adapter is
// never given them while the tunnel is there, and is taken back only when the client changed
// it. With one list for the machine (a resolv.conf) another program that rewrites it while the
// client's servers are set has its servers recorded in the journal's DNS entries (what comes
// back, also after a crash), and the backend writes the client's servers again.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace vemo {

namespace platform {
class Registry;
}

class HostJournal;
class HostTables;

// The adapter key of an adapter below HKEY_LOCAL_MACHINE.
QString adapterKey(const QString& adapterName);

// Under HKEY_LOCAL_MACHINE of registry: opens the key (creating it when missing) and writes a
// string value. False when the key cannot be opened or the value cannot be written.
bool writeRegistryString(platform::Registry* registry, const QString& key, const QString& name,
                         const QString& value);

// Puts an adapter's servers back as the journal recorded them: the client's servers are taken
// back and its own servers (dhcpNameServer as a fallback) are in place; a recorded nameServer is
// the client's own and is not written back. True when done or when the adapter is gone.
bool restoreAdapterDns(platform::Registry* registry, const QString& adapter,
                       const QString& nameServer, const QString& dhcpNameServer);

// Whose servers the adapters have.
enum class DnsServersState {
    NotRead,    // the local servers were never read
    Local,      // read, and the adapters have their own
    ClientSet,  // the client has set servers of its own
};

// Where the recorded local servers came from.
enum class LocalServersSource {
    None,     // nothing recorded
    Kept,     // a list kept by the client
    Adapter,  // the local adapter's own (automatic) servers
};

class DnsManager {
  public:
    // The servers list that means "no list": the adapter's automatic servers.
    static const QString kNoList;

    // tunnelAddress: the client-side address of the current connection ("" when none).
    DnsManager(const HostTables& tables, HostJournal& journal, platform::Registry* registry,
               std::function<QString()> tunnelAddress = {});
    ~DnsManager();
    DnsManager(const DnsManager&) = delete;
    DnsManager& operator=(const DnsManager&) = delete;

    // False when no default gateway can be read; then nothing is recorded.
    bool getLocalDns();
    // getLocalDns, the servers then being the local ones, as a client reads them before its
    // dial: false (and nothing changed) when no default gateway can be read.
    bool readLocalDns();
    // servers: joined by ","; kNoList for the adapter's automatic servers. False when a
    // registry write failed; the state then stays as it was.
    bool setLocalDns(const QString& servers);
    bool setVpnDns(const QString& servers);
    // The local adapter's servers back, and those set for the tunnel's adapter taken back as a
    // crash's undo would (the link is often gone by then): the connection's servers end with it.
    bool restoreLocalDns();

    // The local default gateway as getLocalDns found it (dotted, no spaces).
    const QString& localGateway() const { return localGateway_; }
    DnsServersState state() const { return state_; }
    void setState(DnsServersState state) { state_ = state; }
    // The adapter carrying the default gateway, once getLocalDns found it.
    const QString& localAdapter() const { return localAdapter_; }
    const QString& localServers() const { return localServers_; }
    LocalServersSource localServersSource() const { return localSource_; }
    // What getLocalDns records, given from elsewhere (a kept list).
    void recordLocalServers(const QString& servers, LocalServersSource source) {
        localServers_ = servers;
        localSource_ = source;
    }
    // The servers the user chose for a connection ("" for none): set when the link is up.
    const QString& chosenServers() const { return chosenServers_; }
    void setChosenServers(const QString& servers) { chosenServers_ = servers; }

    void setTunnelAddressSource(std::function<QString()> tunnelAddress);
    // Whether a write was left out since the last call because its journal entry could not be
    // written.
    bool takeUnrecordedChange();
    // How often another program rewrote the servers while the client's were set, and the
    // client's were written again (each time after the journal recorded the other program's).
    int serversRewrittenByOthers() const { return rewrittenByOthers_; }

  private:
    bool writeAdapterDns(const QString& adapter, const QString& servers);
    // The adapter holding the tunnel address; "" when there is none.
    QString tunnelAdapter() const;
    bool resolverAsksOverEachLink() const;
    // The servers another program wrote become what the adapters written get back.
    bool recordOthersServers(const QStringList& servers);
    std::optional<QString> readString(const QString& key, const QString& name) const;

    const HostTables& tables_;
    HostJournal& journal_;
    platform::Registry* registry_;
    std::function<QString()> tunnelAddress_;
    QString localGateway_;
    QString localAdapter_;
    QString localServers_;
    LocalServersSource localSource_ = LocalServersSource::None;
    DnsServersState state_ = DnsServersState::NotRead;
    QString chosenServers_;
    // The tunnel's adapter the client set servers for; put back with the local servers.
    QString vpnAdapter_;
    bool unrecordedChange_ = false;
    int rewrittenByOthers_ = 0;
    // Held by the resolver's rewrite handler, which may outlive this manager.
    std::shared_ptr<DnsManager*> self_;
};

}  // namespace vemo
