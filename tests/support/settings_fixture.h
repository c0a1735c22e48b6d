#pragma once
// The settings dialog's surroundings for one test: the shell sandbox (real hive files, scripted
// prompts), host tables with a local adapter (eth0, default gateway 10.1.2.1) and a tunnel
// adapter (ppp0, 10.8.0.5), TCP/IP interface keys that record the servers written to them, a
// DNS manager over them that has read the local servers, and a hotkey that records its grabs.

#include <QHash>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <ostream>
#include "account/account_session.h"
#include "core/connection_state.h"

#include "core/preferences.h"
#include "net/dns_manager.h"
#include "net/host_journal.h"
#include "net/iphelper.h"
#include "platform/hotkey/global_hotkey.h"
#include "platform/registry/registry.h"
#include "settings/preference_values.h"
#include "support/fake_tables.h"
#include "support/main_window_fixture.h"
#include "vpn/hotkey_registration.h"

namespace vemo {

inline void PrintTo(const PreferenceValues& v, std::ostream* os) {
    *os << "{hotkey " << v.hotkeyOn << " " << v.hotkeyName.toStdString() << " "
        << v.hotkeyClearsBrowserData << ", line change " << v.lineChangeOn << " "
        << v.lineChangeSeconds.toStdString() << " " << v.lineChangeClearsBrowserData << ", redial "
        << v.redialOn << " " << v.redialSeconds.toStdString() << ", cut-off "
        << v.cutOffLocalNetwork << ", tray " << v.minimizeToTray << "}";
}

}  // namespace vemo

namespace vemo::test {

// Always available; remembers the key grabbed now and every grab and release.
class RecordingHotkey : public platform::GlobalHotkey {
  public:
    bool registerKey(quint32 virtualKey) override {
        grabbed = virtualKey;
        registrations << virtualKey;
        return true;
    }
    void unregisterKey() override {
        grabbed.reset();
        ++releases;
    }
    bool available() const override { return true; }

    std::optional<quint32> grabbed;
    QList<quint32> registrations;
    int releases = 0;
};

// The interface keys of every adapter name. "NameServer" writes are recorded as
// "adapter=servers"; "DhcpNameServer" reads as the adapter's own servers (10.53.0.1).
class RecordingInterfaceKeys : public platform::RegistryView {
  public:
    bool hasKey(const QString&) override { return true; }
    std::optional<platform::RegValue> read(const QString& adapter, const QString& name) override {
        if (name.compare("NameServer", Qt::CaseInsensitive) == 0)
            return platform::RegValue::string(nameServers.value(adapter));
        if (name.compare("DhcpNameServer", Qt::CaseInsensitive) == 0)
            return platform::RegValue::string(QStringLiteral("10.53.0.1"));
        return std::nullopt;
    }
    bool write(const QString& adapter, const QString& name,
               const platform::RegValue& value) override {
        if (name.compare("NameServer", Qt::CaseInsensitive) != 0) return true;
        writes << adapter + "=" + value.text;
        nameServers[adapter] = value.text;
        return true;
    }

    QStringList writes;
    QHash<QString, QString> nameServers;
};

inline const QString kInterfacesKey =
    QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces");

// Host tables of a local adapter named localName carrying the default gateway 10.1.2.1, and of
// the tunnel's adapter ppp0 (10.8.0.5).
inline void fillAdapterTables(FakeTables& tables, const QString& localName) {
    platform::LinkRow local;
    local.index = 2;
    local.name = localName;
    local.ifType = 6;
    platform::LinkRow tunnel;
    tunnel.index = 9;
    tunnel.name = QStringLiteral("ppp0");
    tunnel.ifType = 23;
    tables.links = {local, tunnel};
    platform::AddrRow localAddress;
    localAddress.interfaceIndex = 2;
    localAddress.addr = ipv4FromText("10.1.2.5");
    localAddress.mask = ipv4FromText("255.255.255.0");
    platform::AddrRow tunnelAddress;
    tunnelAddress.interfaceIndex = 9;
    tunnelAddress.addr = ipv4FromText("10.8.0.5");
    tunnelAddress.mask = ipv4FromText("255.255.255.255");
    tables.addresses = {localAddress, tunnelAddress};
    platform::ForwardRow defaultRoute;
    defaultRoute.nextHop = ipv4FromText("10.1.2.1");
    defaultRoute.interfaceIndex = 2;
    tables.routes = {defaultRoute};
}

class SettingsSandbox : public ShellSandbox {
  public:
    SettingsSandbox() {
        fillAdapterTables(tables, QStringLiteral("eth0"));
        context.env.netTables = &tables;
        context.env.resolver = &resolver;
        registry->mount(platform::RegRoot::LocalMachine, kInterfacesKey, interfaceKeys);
        dns.getLocalDns();
        dns.setState(DnsServersState::Local);
    }

    void storeSwitch(const QString& name, bool on) {
        store(name, platform::RegValue::number(on ? 1 : 0));
    }
    void storeText(const QString& name, const QString& text) {
        store(name, platform::RegValue::string(text));
    }
    // The stored value as text ("1"/"0" for a switch); nullopt when it is absent.
    std::optional<QString> stored(const QString& name) {
        const auto value = registry->readValue(platform::RegRoot::CurrentUser, kUserKey, name);
        if (!value) return std::nullopt;
        return value->type == platform::RegValue::Type::Dword ? QString::number(value->dword)
                                                              : value->text;
    }

    FakeTables tables;
    FakeResolver resolver;
    std::shared_ptr<RecordingInterfaceKeys> interfaceKeys =
        std::make_shared<RecordingInterfaceKeys>();
    HostTables hostTables{&tables, &resolver};
    HostJournal journal{registry.get(), hostTables};
    DnsManager dns{hostTables, journal, registry.get(), [] { return QStringLiteral("10.8.0.5"); }};
    Preferences copy;  // what the engine reads
    AccountSession account;
    ConnectionState connection;
    RecordingHotkey hotkeyGrab;
    HotkeyRegistration hotkey{&hotkeyGrab, {}};

  private:
    inline static const QString kUserKey = QStringLiteral("Software\\vemosoftclient");
    void store(const QString& name, const platform::RegValue& value) {
        registry->openKey(platform::RegRoot::CurrentUser, kUserKey, true);
        registry->writeValue(platform::RegRoot::CurrentUser, kUserKey, name, value);
    }
};

}  // namespace vemo::test
