/*
 * Checks that resetting the shared client state returns the language to 0 while the registry
 * pointer in its environment is left as set.
 */
#include <gtest/gtest.h>

#include "core/client_state.h"

namespace vemo {
namespace {

TEST(ClientState, ResetRestoresInitialValuesButKeepsEnvironment) {
    platform::Registry* fakeRegistry = reinterpret_cast<platform::Registry*>(0x1);
    cs().env.registry = fakeRegistry;
    cs().languageId = 2;
    resetClientState();
    EXPECT_EQ(cs().languageId, 0);
    EXPECT_EQ(cs().env.registry, fakeRegistry);
    cs().env.registry = nullptr;
}

}  // namespace
}  // namespace vemo
