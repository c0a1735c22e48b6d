#pragma once
// What the dial benchmarks share: serving the event loop until something holds, medians, the
// stand-in pppd's own time to its link (against which the window's times are put), and the
// account and line the window dials.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/client_session.h"
#include "core/service_settings.h"
#include "demo_encoders.h"
#include "lines/line_store.h"
#include "platform/dialer/dialer.h"
#include "support/stand_in_pppd.h"

namespace vemo::bench {

// Serves events until done() or timeoutMs; the elapsed ms, or -1 on timeout. *longestTurn, when
// given, grows to the longest single turn of the event loop: work the window did in one go.
inline qint64 serveUntil(const std::function<bool()>& done, int timeoutMs = 20000,
                         qint64* longestTurn = nullptr) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs) return -1;
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (longestTurn) *longestTurn = std::max(*longestTurn, turn.elapsed());
        QThread::usleep(200);
    }
    return elapsed.elapsed();
}

inline double median(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : static_cast<double>(values[values.size() / 2]);
}

// The stand-in's own time from dial() to READY=1 (the dialer reporting the link up) through
// the dialer layer alone, with its files in folder; -1 when the link did not come up.
inline qint64 standInReadyMs(const QString& folder, platform::Dialer& dialer,
                             const QString& interfaceName, const QString& line) {
    test::StandInScenario scenario(folder, {"outcome=up", "interface=" + interfaceName});
    platform::EntryProperties entry = platform::defaultEntryProperties();
    entry.serverAddress = line;
    dialer.writeEntry("bench", entry);
    dialer.writeDialCredentials("bench", {"u", "p"});
    QElapsedTimer elapsed;
    elapsed.start();
    quint32 handle = 0;
    if (dialer.dial("bench", &handle) != 0) return -1;
    const qint64 ms = serveUntil(
        [&] { return dialer.currentStatus(handle).state >= platform::RasCode::kFirstError; });
    const qint64 result = dialer.currentStatus(handle).state == platform::RasCode::kConnected
                              ? elapsed.elapsed()
                              : -1;
    dialer.hangUp(handle, 3000);
    dialer.deleteEntry("bench");
    return ms < 0 ? -1 : result;
}

// The bench's account, signed in, and one line leading to the stand-in's server.
inline void giveBenchAccountAndLine(ClientSession& session, const ServiceSettings& service,
                                    const QString& line) {
    session.account.userName = QStringLiteral("bench");
    session.account.password = QStringLiteral("bench");
    loadLineStore(session.lines,
                  QStringLiteral("[bench]\n") + line + "=" +
                      demo::encodeAddress(demo::bytesAsText(line), service.addressSchedule) +
                      ",98%,1,1\n");
}

}  // namespace vemo::bench
