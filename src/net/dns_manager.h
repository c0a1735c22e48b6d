#pragma once
// DNS manager: finds the local adapter (the one carrying the default gateway), records its
// servers, writes server lists for it and for the tunnel's adapter through the TCP/IP interface
// keys of the machine hive, and puts the local servers back. Works on the DNS fields of
// cs(); every write is journalled (host_journal.h) until the adapter is back as it was.
// The interface keys' "NameServer" value lists the servers the client set (its own resolver
// lines, maybe left by a client that died); they are never taken for the user's servers: what is
// recorded and put back is the adapter's own servers ("DhcpNameServer").

#include <QString>
#include <functional>

namespace vemo {

// The adapter key of an adapter below HKEY_LOCAL_MACHINE.
QString adapterkey(const QString& adapterName);

// Under HKEY_LOCAL_MACHINE: opens the key (creating it when missing) and writes a string value.
// False when the key cannot be opened or the value cannot be written.
bool writeregstring(const QString& key, const QString& name, const QString& value);

// Puts an adapter's servers back as the journal recorded them: the client's servers are taken
// back and its own servers (dhcpNameServer as a fallback) are in place; a recorded nameServer is
// the client's own and is not written back. True when done or when the adapter is gone.
bool restoreAdapterDns(const QString& adapter, const QString& nameServer,
                       const QString& dhcpNameServer);

class DnsManager {
  public:
    // tunnelAddress: the client-side address of the current connection ("" when none).
    explicit DnsManager(std::function<QString()> tunnelAddress = {});

    // The local default gateway as getlocaldns found it (dotted, no spaces).
    QString gwipdef;

    // False when no default gateway can be read; then nothing is recorded.
    bool getlocaldns();
    // dnsipgroup: servers joined by ","; "aa" = no list (the adapter's automatic servers).
    // False when a registry write failed; dnsstate then stays as it was.
    bool setlocaldns(const QString& dnsipgroup);
    bool setvpndns(const QString& dnsipgroup);
    bool restorelocaldns();

    void setTunnelAddressSource(std::function<QString()> tunnelAddress);
    // Whether a write was left out since the last call because its journal entry could not be
    // written.
    bool takeUnrecordedChange();

  private:
    bool writeAdapterDns(const QString& adapter, const QString& dnsipgroup);
    std::function<QString()> tunnelAddress_;
    bool unrecordedChange_ = false;
};

}  // namespace vemo
