/*
 * Lets handlers read the service settings without checking for null.
 */
#include "core/client_context.h"

#include "core/service_settings.h"

namespace vemo {

const ServiceSettings& serviceOf(const Env& env) {
    // Static, so the returned reference stays valid after the call; all callers without settings
    // share this one constant instance.
    static const ServiceSettings none;
    return env.service ? *env.service : none;
}

}  // namespace vemo
