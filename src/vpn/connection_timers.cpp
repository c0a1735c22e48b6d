/*
 * Creates the engine's nine timers through the given clock, each under a fixed name and with a
 * period in milliseconds, and passes owner along as their parent.
 */
#include "vpn/connection_timers.h"

#include "platform/clock/clock.h"

namespace vemo {

ConnectionTimers makeConnectionTimers(platform::Clock& clock, QObject* owner) {
    const auto timer = [&clock, owner](const char* name, int intervalMs) {
        return clock.createTimer(owner, QString::fromLatin1(name), intervalMs);
    };
    ConnectionTimers t;
    t.traffic = timer("rast12", 4000);
    t.connectedNotice = timer("Timer2", 1000);
    t.statusCheck = timer("statuscheck", 218000);
    t.dateCheck = timer("datecheck", 900000);
    t.dialDeadline = timer("dialupcheck", 14000);
    t.dialStatus = timer("dialupstatus", 1000);
    t.dropCheck = timer("autodialstatus", 20000);
    // Only a starting period: ConnectionMonitor::restartLineChange replaces it with the one from
    // the preferences.
    t.lineChange = timer("autochangeline", 30000);
    t.lineChangeThrottle = timer("onechangetime", 15000);
    return t;
}

}  // namespace vemo
