#include "app/wiring.h"

#include "app/login_wiring.h"
#include "app/main_window.h"
#include "app/catalogue_wiring.h"
#include "app/latency_wiring.h"
#include "app/hostnet_wiring.h"

namespace vemo {

void wireSubsystems(MainWindow& frm) {
    // Each subsystem adds its handler class and its hooks here as it arrives.
    // The catalogue goes first: it installs the line tree's model that later subsystems use.
    wireCatalogue(frm);
    wireLatencyTests(frm);
    wireLogin(frm);
    wireHostNetwork(frm);
}

}  // namespace vemo
