// systemd-resolved backend: per-link servers through org.freedesktop.resolve1. The client's
// servers for a link come with the routing domain "~." and the default route on that link, so
// that resolved sends every query there and not to another link's servers (a LAN link's server
// would see every name the user looks up while connected).
#include <arpa/inet.h>
#include <net/if.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <atomic>
#include <cstring>

#include "platform/resolver/ipv4_text.h"
#include "platform/resolver/resolved_types.h"
#include "platform/resolver/resolver.h"

namespace vemo::platform {

// Reads, replaces and gives back the DNS servers of one network link at a time, by blocking calls
// to resolved's manager object. Each operation turns the interface name into a kernel index, and
// index 0 (no such interface) ends it. setServers records the link's servers in originals_ before
// its first change; clientServers, automaticServers and revert then decide by whether the name has
// a record there. revert removes the record, undoes the link's settings and puts servers back by
// hand only when the link is left with none.
void registerResolvedTypes() {
    // The initializer of a local static runs once, even when several threads get here together, so
    // later calls cost nothing.
    static const bool done = [] {
        qDBusRegisterMetaType<ResolvedDnsAddress>();
        qDBusRegisterMetaType<ResolvedDnsList>();
        qDBusRegisterMetaType<ResolvedDomain>();
        qDBusRegisterMetaType<ResolvedDomainList>();
        return true;
    }();
    (void)done;
}

namespace {

// Applies to each call separately: activeServers makes two in a row, so it can hold up its caller
// for nearly 10 seconds.
constexpr int kCallTimeoutMs = 5000;

// QtDBus keeps connections by name and hands back the existing one for a name already in use,
// whatever the address. The counter gives each call a name of its own, so two bus addresses never
// share a connection.
QDBusConnection connectionFor(const QString& busAddress) {
    if (busAddress.isEmpty()) return QDBusConnection::systemBus();
    static std::atomic<int> serial{0};
    return QDBusConnection::connectToBus(
        busAddress, QStringLiteral("vemo-resolved-%1").arg(serial.fetch_add(1)));
}

QDBusMessage managerCall(const char* method) {
    return QDBusMessage::createMethodCall(QLatin1String(kResolvedService),
                                          QLatin1String(kResolvedPath),
                                          QLatin1String(kResolvedManager), QLatin1String(method));
}

class ResolvedBackend : public ResolverBackend {
  public:
    explicit ResolvedBackend(const QString& busAddress) : bus_(connectionFor(busAddress)) {
        // QtDBus can marshal the server and domain lists only once their types are registered, so
        // this comes before any call that carries them.
        registerResolvedTypes();
    }

    QString name() const override { return QStringLiteral("systemd-resolved"); }
    bool asksServersOverTheirInterface() const override { return true; }

    // Takes two round trips: GetLink turns the index into the link's object path, then the DNS
    // property is read from that object. A missing interface or a failed call gives an empty list,
    // just as a link without servers does.
    QStringList activeServers(const QString& interfaceName) override {
        int index = static_cast<int>(if_nametoindex(interfaceName.toUtf8().constData()));
        if (index == 0) return {};
        QDBusMessage get = managerCall("GetLink");
        get << index;
        QDBusMessage reply = bus_.call(get, QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        QString path = reply.arguments().at(0).value<QDBusObjectPath>().path();
        QDBusMessage prop = QDBusMessage::createMethodCall(
            QLatin1String(kResolvedService), path,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        prop << QLatin1String(kResolvedLink) << QStringLiteral("DNS");
        reply = bus_.call(prop, QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        QVariant v = reply.arguments().at(0).value<QDBusVariant>().variant();
        ResolvedDnsList list;
        // A structured value such as a(iay) arrives inside the variant as a QDBusArgument still to
        // be unpacked; the other branch takes a variant that already holds the list.
        if (v.canConvert<QDBusArgument>())
            v.value<QDBusArgument>() >> list;
        else
            list = v.value<ResolvedDnsList>();
        QStringList out;
        for (const auto& a : list) {
            // IPv6 servers are left out. The size check matters because inet_ntop reads four bytes
            // whatever the array holds.
            if (a.family != AF_INET || a.address.size() != 4) continue;
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, a.address.constData(), text, sizeof text);
            out << QString::fromLatin1(text);
        }
        return out;
    }

    QStringList clientServers(const QString& interfaceName) override {
        return originals_.contains(interfaceName) ? activeServers(interfaceName) : QStringList();
    }

    QStringList automaticServers(const QString& interfaceName) override {
        return originals_.contains(interfaceName) ? originals_.value(interfaceName)
                                                  : activeServers(interfaceName);
    }

    bool setServers(const QString& interfaceName, const QStringList& servers) override {
        if (servers.isEmpty() || if_nametoindex(interfaceName.toUtf8().constData()) == 0)
            return false;
        ResolvedDnsList list;
        for (const QString& s : servers) {
            // One unusable address refuses the whole list, before anything is recorded or sent.
            if (!isIpv4Text(s)) return false;
            in_addr a{};
            inet_pton(AF_INET, s.toLatin1().constData(), &a);
            list << ResolvedDnsAddress{AF_INET, QByteArray(reinterpret_cast<const char*>(&a), 4)};
        }
        // Only the first change records. On a second setServers the link already carries the
        // client's servers, and recording those would make revert bring them back as the
        // interface's own.
        if (!originals_.contains(interfaceName))
            originals_.insert(interfaceName, activeServers(interfaceName));
        const int index = static_cast<int>(if_nametoindex(interfaceName.toUtf8().constData()));
        // The routing comes first: servers put on a link before it takes every query would
        // answer only the names routed to it, the rest going on to the other links meanwhile.
        QDBusMessage domains = managerCall("SetLinkDomains");
        domains << index
                << QVariant::fromValue(
                       ResolvedDomainList{ResolvedDomain{QStringLiteral("."), true}});
        if (!callOk(domains)) return false;
        QDBusMessage defaultRoute = managerCall("SetLinkDefaultRoute");
        defaultRoute << index << true;
        // resolved before version 240 has no such call; there "~." alone makes the link the
        // one every query goes to.
        const QDBusMessage reply = bus_.call(defaultRoute, QDBus::Block, kCallTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage &&
            reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            // The routing domain is already on the link here; left in place, it would draw every
            // query to a link that did not get the new servers.
            revertLink(index);
            return false;
        }
        if (setLinkDns(interfaceName, list)) return true;
        revertLink(index);
        return false;
    }

    bool revert(const QString& interfaceName, const QStringList& knownAutomatic) override {
        // The record made by this object wins; the caller's list serves when there is none, as
        // with a backend created after the change was made.
        QStringList fallback =
            originals_.contains(interfaceName) ? originals_.take(interfaceName) : knownAutomatic;
        int index = static_cast<int>(if_nametoindex(interfaceName.toUtf8().constData()));
        if (index == 0) return false;
        // Has to come before the activeServers check below, which would otherwise find the
        // client's servers and take them for the link's own.
        if (!revertLink(index)) return false;
        // A link whose servers were pushed over the bus by its manager loses them on revert;
        // the servers it had come back then.
        if (!fallback.isEmpty() && activeServers(interfaceName).isEmpty()) {
            ResolvedDnsList list;
            for (const QString& s : fallback) {
                in_addr a{};
                // Unlike in setServers, an unreadable entry is skipped and the rest are still
                // used; if none remain, the result is true because the link itself was reverted.
                if (inet_pton(AF_INET, s.toLatin1().constData(), &a) != 1) continue;
                list << ResolvedDnsAddress{AF_INET,
                                           QByteArray(reinterpret_cast<const char*>(&a), 4)};
            }
            return list.isEmpty() || setLinkDns(interfaceName, list);
        }
        return true;
    }

  private:
    bool callOk(const QDBusMessage& call) {
        // Error replies, timeouts and a lost connection all come back as some type other than
        // ReplyMessage.
        return bus_.call(call, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
    }

    // Takes back everything set for the link over the bus: servers, domains, default route.
    bool revertLink(int index) {
        QDBusMessage call = managerCall("RevertLink");
        call << index;
        return callOk(call);
    }

    bool setLinkDns(const QString& interfaceName, const ResolvedDnsList& list) {
        int index = static_cast<int>(if_nametoindex(interfaceName.toUtf8().constData()));
        if (index == 0) return false;
        QDBusMessage call = managerCall("SetLinkDNS");
        call << index << QVariant::fromValue(list);
        return bus_.call(call, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
    }

    QDBusConnection bus_;
    // Interface name to the IPv4 servers it had before the client's change. Test with contains,
    // not by the value: an empty list is a valid record for a link that had none. Held in memory
    // only.
    QHash<QString, QStringList> originals_;
};

}  // namespace

std::unique_ptr<ResolverBackend> makeResolvedBackend(const QString& busAddress) {
    return std::make_unique<ResolvedBackend>(busAddress);
}

bool resolvedAnswers(const QString& busAddress) {
    QDBusConnection bus = connectionFor(busAddress);
    if (!bus.isConnected()) return false;
    QDBusMessage ping = QDBusMessage::createMethodCall(
        QLatin1String(kResolvedService), QLatin1String(kResolvedPath),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    return bus.call(ping, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace vemo::platform
