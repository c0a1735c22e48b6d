#pragma once
// The connection's timers, by their stored names: the dial's status poll and deadline, the
// connected notice, the traffic display, the account server's status report and validity check
// (which the engine switches with the link; the account checks run their ticks), the drop
// detection and the two line-change timers. The engine owns them; all start switched off.

#include <QObject>

namespace vemo {

namespace platform {
class Clock;
class Timer;
}  // namespace platform

struct ConnectionTimers {
    platform::Timer* dialStatus = nullptr;          // dialupstatus, 1 s
    platform::Timer* dialDeadline = nullptr;        // dialupcheck, 14 s
    platform::Timer* connectedNotice = nullptr;     // Timer2, 1 s
    platform::Timer* traffic = nullptr;             // rast12, 4 s
    platform::Timer* statusCheck = nullptr;         // statuscheck, 218 s
    platform::Timer* dateCheck = nullptr;           // datecheck, 15 min
    platform::Timer* dropCheck = nullptr;           // autodialstatus, 20 s
    platform::Timer* lineChange = nullptr;          // autochangeline, 30 s
    platform::Timer* lineChangeThrottle = nullptr;  // onechangetime, 15 s
};

// The timers as children of owner.
ConnectionTimers makeConnectionTimers(platform::Clock& clock, QObject* owner);

}  // namespace vemo
