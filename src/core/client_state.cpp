/*
 * Holds the session state in one function-local static, built on first use and reached through
 * cs().
 */
#include "core/client_state.h"

namespace vemo {

namespace {
ClientState& instance() {
    static ClientState state;
    return state;
}
}  // namespace

ClientState& cs() {
    return instance();
}

void resetClientState() {
    // Copied out first, because the assignment below wipes env with everything else. The object is
    // assigned in place, so references from cs() stay valid.
    Env env = instance().env;
    instance() = ClientState{};
    instance().env = env;
}

}  // namespace vemo
