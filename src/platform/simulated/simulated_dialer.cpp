/*
 * Imitates a dialer in memory, with no network traffic. Entries and connections live in two maps;
 * dial() adds a connection with a timer, and each tick runs advance(), which moves it to
 * connected, failed or dropped. State changes go out through reportState(), and takeLinkDown() has
 * to run before it because it reads the old state. A failed or dropped connection stays in the map
 * without a timer, so its status can still be asked for, until hangUp() erases it.
 */
#include "platform/simulated/simulated_dialer.h"

#include <arpa/inet.h>

#include "platform/clock/clock.h"
#include "platform/clock/real_clock.h"
#include "platform/dialer/outside_input.h"
#include "platform/simulated/simulated_net_tables.h"

namespace vemo::platform {

// With no clock given the dialer owns a real one. clock_ then refers to *ownClock_, so ownClock_
// must be declared before clock_ in the class. A clock passed in must outlive the dialer.
SimulatedDialer::SimulatedDialer(const DialerSettings& settings, Clock* clock, QObject* parent)
    : Dialer(parent),
      settings_(settings),
      ownClock_(clock ? nullptr : std::make_unique<RealClock>()),
      clock_(clock ? *clock : *ownClock_) {}

// Removes the links from the simulated tables without reporting any state.
SimulatedDialer::~SimulatedDialer() {
    for (auto& [handle, connection] : connections_) takeLinkDown(*connection);
}

quint32 SimulatedDialer::writeEntry(const QString& entryName, const EntryProperties& properties) {
    if (!isEntryName(entryName)) return RasCode::kInvalidName;
    // The same refusal as the real dialer, so the demo shows it too.
    if (!isHostNameOrIpv4(properties.serverAddress)) return RasCode::kInvalidParameter;
    // Writing an existing entry again replaces it and clears its credentials flag, so the
    // credentials must be written after the entry.
    entries_[entryName] = Entry{properties, false};
    return RasCode::kSuccess;
}

quint32 SimulatedDialer::writeDialCredentials(const QString& entryName, const DialCredentials&) {
    const auto found = entries_.find(entryName);
    if (found == entries_.end()) return RasCode::kCannotFindEntry;
    // Nothing to keep: the simulated server accepts every user.
    found->second.hasCredentials = true;
    return RasCode::kSuccess;
}

// An entry that is missing and one without credentials give the same code.
quint32 SimulatedDialer::checkDialCredentials(const QString& entryName) {
    const auto found = entries_.find(entryName);
    return found != entries_.end() && found->second.hasCredentials ? RasCode::kSuccess
                                                                   : RasCode::kCannotFindEntry;
}

// Success means the name is well formed and still free.
quint32 SimulatedDialer::validateEntryName(const QString& entryName) {
    if (!isEntryName(entryName)) return RasCode::kInvalidName;
    return entries_.count(entryName) ? RasCode::kAlreadyExists : RasCode::kSuccess;
}

// Connections already dialled keep their own copy of the name and carry on.
quint32 SimulatedDialer::deleteEntry(const QString& entryName) {
    return entries_.erase(entryName) ? RasCode::kSuccess : RasCode::kCannotFindEntry;
}

quint32 SimulatedDialer::dial(const QString& entryName, quint32* handle) {
    if (!entries_.count(entryName)) return RasCode::kCannotFindEntry;
    // The timer pointer stays set while connected, even when the timer is disabled, so dialling an
    // entry that is already up is refused as well. One that failed or dropped has no timer and can
    // be dialled again.
    for (const auto& [existing, connection] : connections_)
        if (connection->status.entryName == entryName && connection->timer)
            return RasCode::kDialAlreadyInProgress;
    auto connection = std::make_unique<Connection>();
    const quint32 id = nextHandle_++;
    connection->status.handle = id;
    connection->status.entryName = entryName;
    connection->timer =
        clock_.createTimer(this, QStringLiteral("simulatedLink"), settings_.simulatedLinkUpMs);
    // The id is captured rather than the connection, so a tick that comes after hangUp() finds
    // nothing and does no harm.
    connect(connection->timer, &Timer::timeout, this, [this, id] { advance(id); });
    connection->timer->setEnabled(true);
    reportState(connection->status, RasCode::kConnectDevice);
    connections_[id] = std::move(connection);
    *handle = id;
    return RasCode::kSuccess;
}

// The same timer serves both stages: a tick before the link is up decides between failure and
// success, and a tick while connected is the simulated drop.
void SimulatedDialer::advance(quint32 handle) {
    Connection* connection = find(handle);
    if (!connection) return;
    if (connection->status.state == RasCode::kConnected) {
        takeLinkDown(*connection);
        reportState(connection->status, RasCode::kRemoteDisconnected);
        return;
    }
    // The configured failure is applied when the link would come up, not in dial(), so the caller
    // sees the attempt start first. 0 means no failure.
    if (const quint32 failure = failureCodeFor(connection->status.entryName); failure != 0) {
        takeLinkDown(*connection);
        reportState(connection->status, failure);
        return;
    }
    // Byte counts are worked out from this moment, with nothing subtracted yet.
    connection->upTick = clock_.tickCount();
    connection->baseline = {};
    connection->status.interfaceName = QString::fromLatin1(kInterfaceName);
    if (settings_.simulatedTables)
        settings_.simulatedTables->addPointToPointLink(connection->status.interfaceName,
                                                       inet_addr(kClientAddress));
    // With a drop time set, the timer runs on with the new interval and its next tick takes the
    // drop branch above. Otherwise it is stopped, and the link stays up until hangUp().
    if (settings_.simulatedDropAfterMs > 0) {
        connection->timer->setInterval(settings_.simulatedDropAfterMs);
    } else {
        connection->timer->setEnabled(false);
    }
    reportState(connection->status, RasCode::kConnected);
}

// A failure set for the entry's server address wins over the general one, also when it is 0, which
// lets one server succeed while the others fail. An entry deleted meanwhile gets the general code.
quint32 SimulatedDialer::failureCodeFor(const QString& entryName) const {
    const auto entry = entries_.find(entryName);
    if (entry != entries_.end()) {
        const auto perServer =
            settings_.simulatedFailures.find(entry->second.properties.serverAddress);
        if (perServer != settings_.simulatedFailures.end()) return perServer.value();
    }
    return settings_.simulatedFailureCode;
}

void SimulatedDialer::takeLinkDown(Connection& connection) {
    if (connection.timer) {
        connection.timer->setEnabled(false);
        // Deleted later rather than at once, because advance() gets here from this timer's own
        // timeout signal.
        connection.timer->deleteLater();
        connection.timer = nullptr;
    }
    // The link was added just before the state became connected, so in other states there is
    // nothing to remove. The state itself is left for the caller to report.
    if (connection.status.state == RasCode::kConnected && settings_.simulatedTables)
        settings_.simulatedTables->removeLink(connection.status.interfaceName);
}

SimulatedDialer::Connection* SimulatedDialer::find(quint32 handle) {
    const auto found = connections_.find(handle);
    return found == connections_.end() ? nullptr : found->second.get();
}

ConnectionStatus SimulatedDialer::currentStatus(quint32 handle) {
    if (const Connection* connection = find(handle)) return connection->status;
    return unknownConnection(handle);
}

// Also accepts a connection that has failed or dropped; this is what removes it from the map.
quint32 SimulatedDialer::hangUp(quint32 handle, int) {
    Connection* connection = find(handle);
    if (!connection) return RasCode::kInvalidHandle;
    takeLinkDown(*connection);
    reportState(connection->status, RasCode::kDisconnected);
    connections_.erase(handle);
    return RasCode::kSuccess;
}

std::optional<ActiveConnection> SimulatedDialer::firstActiveConnection() {
    // A timer means the attempt is still running or the link is up; entries without one are
    // leftovers waiting for hangUp().
    for (const auto& [handle, connection] : connections_)
        if (connection->timer || connection->status.state == RasCode::kConnected)
            return ActiveConnection{handle, connection->status.entryName};
    return std::nullopt;
}

ByteCounts SimulatedDialer::totalCounts(const Connection& connection) const {
    if (connection.status.state != RasCode::kConnected) return {};
    // The cast keeps the difference right when a 32-bit tick count wraps: from 4294967000 to 704
    // is 1000 ms.
    const quint64 elapsedMs = static_cast<quint32>(clock_.tickCount() - connection.upTick);
    // Multiplying before dividing keeps part seconds: at 2000 bytes a second, 1500 ms give 3000,
    // where dividing first would give 2000.
    return {elapsedMs * kSentPerSecond / 1000, elapsedMs * kReceivedPerSecond / 1000};
}

ByteCounts SimulatedDialer::byteCounts(quint32 handle) {
    const Connection* connection = find(handle);
    if (!connection) return {};
    return countsSince(totalCounts(*connection), connection->baseline);
}

// Moves the baseline instead of the start tick, so later counts begin at zero while the totals
// keep growing. A connection that is not up gets a zero baseline.
void SimulatedDialer::resetByteCounts() {
    for (auto& [handle, connection] : connections_) connection->baseline = totalCounts(*connection);
}

QString SimulatedDialer::clientAddress(quint32 handle) {
    const Connection* connection = find(handle);
    if (!connection || connection->status.state != RasCode::kConnected) return {};
    return QString::fromLatin1(kClientAddress);
}

}  // namespace vemo::platform
