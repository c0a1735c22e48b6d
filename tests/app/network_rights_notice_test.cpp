/*
 * Runs the missing-rights notice over a table of cases against recorded prompts, checking that the
 * returned flag agrees with what was shown: one notice in the chosen language, or none with rights
 * or in a demo.
 */
#include "app/network_rights_notice.h"

#include <gtest/gtest.h>

#include "core/client_context.h"
#include "support/scripted_prompts.h"

namespace vemo {
namespace {

TEST(NetworkRightsNotice, OnlyAClientThatCannotConnectIsToldInItsLanguage) {
    ClientContext context;
    const struct {
        const char* what;
        bool canChangeRoutes;
        bool demo;
        int languageId;
        const char* says;  // nullptr: nothing is shown
    } cases[] = {
        {"no rights, English", false, false, 2, "sudo vemoipclient"},
        {"no rights, Chinese", false, false, 1, "需要管理员权限"},
        {"rights", true, false, 2, nullptr},
        {"demo run", false, true, 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScriptedPrompts prompts;
        // The recorder lives for one pass, so the shared context must be pointed at the new one
        // before the call.
        context.env.prompts = &prompts;
        context.ui.language = static_cast<Language>(c.languageId);
        EXPECT_EQ(tellMissingNetworkRights(context, c.canChangeRoutes, c.demo, nullptr),
                  c.says != nullptr);
        if (!c.says) {
            EXPECT_TRUE(prompts.shown().isEmpty());
            continue;
        }
        // Stops the test here on an empty list, since the next check reads element 0.
        ASSERT_EQ(prompts.shown().size(), 1);
        EXPECT_TRUE(prompts.shown()[0].text.contains(QString::fromUtf8(c.says)))
            << prompts.shown()[0].text.toStdString();
    }
}

}  // namespace
}  // namespace vemo
