#pragma once
// A dialer that changes nothing on the host, for the demo and UI tests: entries live in
// memory, the link comes up after a set time on the given clock and counts some traffic, and
// a dial can be set to fail with a chosen code or to drop after a chosen time.

#include <map>
#include <memory>

#include "platform/dialer/dialer.h"

namespace vemo::platform {

class Clock;
class Timer;

class SimulatedDialer : public Dialer {
    Q_OBJECT
  public:
    // The link times itself on clock (which must outlive the dialer), or on a real clock of
    // its own when clock is nullptr.
    SimulatedDialer(const DialerSettings& settings, Clock* clock, QObject* parent = nullptr);
    ~SimulatedDialer() override;

    quint32 writeEntry(const QString& entryName, const EntryProperties& properties) override;
    quint32 writeDialCredentials(const QString& entryName,
                                 const DialCredentials& credentials) override;
    quint32 checkDialCredentials(const QString& entryName) override;
    quint32 validateEntryName(const QString& entryName) override;
    quint32 deleteEntry(const QString& entryName) override;
    quint32 dial(const QString& entryName, quint32* handle) override;
    ConnectionStatus currentStatus(quint32 handle) override;
    quint32 hangUp(quint32 handle, int waitMs) override;
    std::optional<ActiveConnection> firstActiveConnection() override;
    ByteCounts byteCounts(quint32 handle) override;
    void resetByteCounts() override;
    QString clientAddress(quint32 handle) override;
    bool simulated() const override { return true; }

    // Simulated traffic per second of link time.
    static constexpr quint64 kSentPerSecond = 2048;
    static constexpr quint64 kReceivedPerSecond = 16384;
    static constexpr char kInterfaceName[] = "ppp0";
    static constexpr char kClientAddress[] = "10.66.0.2";

  private:
    struct Entry {
        EntryProperties properties;
        bool hasCredentials = false;
    };
    struct Connection {
        ConnectionStatus status;
        Timer* timer = nullptr;  // link-up, then drop
        quint32 upTick = 0;
        ByteCounts baseline;
    };

    void advance(quint32 handle);
    ByteCounts totalCounts(const Connection& connection) const;
    // The failure a dial of the entry ends with; 0 when it comes up.
    quint32 failureCodeFor(const QString& entryName) const;
    void takeLinkDown(Connection& connection);
    Connection* find(quint32 handle);

    DialerSettings settings_;
    std::unique_ptr<Clock> ownClock_;
    Clock& clock_;
    std::map<QString, Entry> entries_;
    std::map<quint32, std::unique_ptr<Connection>> connections_;
    quint32 nextHandle_ = 1;
};

}  // namespace vemo::platform
