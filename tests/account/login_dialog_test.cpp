// The login dialog's recharge button: the service's recharge site goes to the browser, and when
// no browser takes it the address is shown to be opened by hand.
#include "account/login_dialog.h"

#include <gtest/gtest.h>

#include "core/web_page.h"
#include "support/login_fixture.h"
#include "support/qt_print.h"

namespace vemo::test {
namespace {

TEST_F(LoginTest, TheRechargeButtonOpensTheSiteOrShowsItsAddress) {
    service.recharge = QStringLiteral("recharge.example:8080");
    const QString site = QStringLiteral("http://recharge.example:8080");
    openDialog();
    dialog->rechargeButton->click();
    EXPECT_EQ(desktop.opened, QStringList{site});
    EXPECT_TRUE(prompts.shown().isEmpty());

    desktop.accepts = false;
    context.ui.language = Language::Traditional;
    dialog->rechargeButton->click();
    EXPECT_EQ(desktop.opened, (QStringList{site, site}));
    ASSERT_EQ(prompts.shown().size(), 1);
    EXPECT_EQ(prompts.shown().first().text, unopenedPageMessage(Language::Traditional, site));
}

}  // namespace
}  // namespace vemo::test
