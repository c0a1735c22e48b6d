/*
 * Hands out the loaded settings, or one static empty set that outlives the call.
 */
#include "account/account_service.h"

#include "core/client_state.h"
#include "core/service_settings.h"

namespace vemo {

const ServiceSettings& currentServiceSettings() {
    static const ServiceSettings none;
    return cs().env.service ? *cs().env.service : none;
}

}  // namespace vemo
