#include "app/wiring.h"

#include "app/main_window.h"

namespace vemo {

void wireSubsystems(Tfrmmain& frm) {
    // Each subsystem adds its handler class and its hooks here as it arrives.
    static_cast<void>(frm);
}

}  // namespace vemo
