#include "account/account_service.h"

#include "account/service_settings.h"
#include "app/client_state.h"

namespace vemo {

const ServiceSettings& servicesettings() {
    static const ServiceSettings none;
    return cs().env.service ? *cs().env.service : none;
}

}  // namespace vemo
