/*
 * Runs FcInit on a thread the destructor joins, since destroying a joinable std::thread terminates
 * the process.
 */
#include "platform/fonts/font_config_warm_up.h"

#include <fontconfig/fontconfig.h>

namespace vemo::platform {

FontConfigWarmUp::FontConfigWarmUp() : thread_([] { FcInit(); }) {}

FontConfigWarmUp::~FontConfigWarmUp() {
    thread_.join();
}

}  // namespace vemo::platform
