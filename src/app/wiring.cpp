#include "app/wiring.h"

#include "app/main_window.h"
#include "lines/latency_wiring.h"

namespace vemo {

void wireSubsystems(Tfrmmain& frm) {
    // Each subsystem adds its handler class and its hooks here as it arrives.
    wireLatencyTests(frm);
}

}  // namespace vemo
