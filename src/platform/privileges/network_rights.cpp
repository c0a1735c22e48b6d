/*
 * Asks the kernel, by a raw capget call, for the calling thread's capabilities and tests one bit;
 * a failed call counts as no right.
 */
#include "platform/privileges/network_rights.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vemo::platform {

bool canChangeRoutes() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // CAP_NET_ADMIN is 12: word 0, bit 12.
    return (data[CAP_TO_INDEX(CAP_NET_ADMIN)].effective & CAP_TO_MASK(CAP_NET_ADMIN)) != 0;
}

}  // namespace vemo::platform
