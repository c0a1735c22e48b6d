#include "app/wiring.h"

#include "account/login_wiring.h"
#include "app/main_window.h"
#include "lines/catalogue_wiring.h"
#include "lines/latency_wiring.h"
#include "net/hostnet_wiring.h"

namespace vemo {

void wireSubsystems(Tfrmmain& frm) {
    // Each subsystem adds its handler class and its hooks here as it arrives.
    // The catalogue goes first: it installs the line tree's model that later subsystems use.
    wireCatalogue(frm);
    wireLatencyTests(frm);
    wireLogin(frm);
    wireHostNetwork(frm);
}

}  // namespace vemo
