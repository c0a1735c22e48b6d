/*
 * Picks the dialer by settings.simulated; only the simulated one is given the clock, and the
 * caller owns the result.
 */
#include "platform/dialer/pppd_dialer.h"
#include "platform/simulated/simulated_dialer.h"

namespace vemo::platform {

std::unique_ptr<Dialer> makeDialer(const DialerSettings& settings, Clock* clock) {
    if (settings.simulated) return std::make_unique<SimulatedDialer>(settings, clock);
    return std::make_unique<PppdDialer>(settings);
}

}  // namespace vemo::platform
