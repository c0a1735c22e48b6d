/*
 * Clears one bit in the calling thread's effective capabilities and sets it again on destruction,
 * each time by reading the sets, changing that bit and writing them back.
 */
#include "support/dropped_capability.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vemo::test {

namespace {

bool setEffective(int capability, bool on, bool* wasOn = nullptr) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // Version 3 spreads the set over 32-bit words: capability 39 is bit 7 of data[1].
    auto& effective = data[CAP_TO_INDEX(capability)].effective;
    if (wasOn) *wasOn = (effective & CAP_TO_MASK(capability)) != 0;
    if (on)
        effective |= CAP_TO_MASK(capability);
    else
        effective &= ~CAP_TO_MASK(capability);
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

DroppedCapability::DroppedCapability(int capability) : capability_(capability) {
    bool wasOn = false;
    // A capability that was not held leaves ok_ false, so the destructor does not try to raise it.
    ok_ = setEffective(capability_, false, &wasOn) && wasOn;
}

DroppedCapability::~DroppedCapability() {
    if (ok_) setEffective(capability_, true);
}

}  // namespace vemo::test
