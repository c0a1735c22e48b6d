#pragma once
// The single latency test: seven echo requests, one after another, to the chosen line's server,
// each listed in the speed-test dialog as it comes back. The window keeps serving its events
// while a request waits.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <future>

#include "lines/single_latency_dialog.h"
#include "lines/single_latency_view.h"
#include "platform/icmp/icmp.h"

namespace vemo {

// One list line: "name:  time=23 ms", "name:  time<10 ms" under 1 ms, "Request timed out." from
// 1000 ms on.
QString icmpReplyLine(const QString& name, std::int64_t roundTripMs);

struct ClientContext;

class SingleLatencyTest : public QObject {
    Q_OBJECT
  public:
    static constexpr int echoCount = 7;
    static constexpr int receiveTimeoutMs = 1000;
    static constexpr int packetSize = 32;  // ICMP header and payload

    SingleLatencyTest(const ClientContext& context, SingleLatencyView& view, platform::Icmp& icmp,
                      QObject* parent = nullptr);
    ~SingleLatencyTest() override;

    // Creates the dialog (once, at start-up; the first test creates it otherwise).
    void createDialog();
    SpeedTestDialog* dialog() const { return dialog_; }

    // Button `singleTestButton`, menu item lineSpeedTestAction, the dialog's retry: a series of
    // seven requests. Asked again while a series runs, the running one stops after its current
    // request and starts afresh.
    void startSingleTest();
    // One result of a request: appends its line to the dialog's list.
    void showEchoReply(const platform::EchoResult& result);

    bool seriesRunning() const { return running_; }

  signals:
    void seriesFinished();

  private:
    void runSeries();
    platform::EchoResult echoWhileServing(const platform::EchoRequest& request);
    void warn(const QString& text);

    const ClientContext& context_;
    SingleLatencyView& view_;
    platform::Icmp& icmp_;
    QPointer<SpeedTestDialog> dialog_;
    std::shared_future<void> inFlight_;
    bool running_ = false;
    bool restart_ = false;
};

}  // namespace vemo
