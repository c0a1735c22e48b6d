// The tray icon on a real X display: a tray that comes up after the client still gets the icon,
// and one that goes takes it along.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <memory>

#include "platform/tray/tray.h"
#include "support/main_window_fixture.h"
#include "support/x_session.h"

namespace vemo {
namespace {

TEST(SystemTrayOnX, TheIconAppearsWhenThePanelStartsAfterTheClient) {
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
        GTEST_SKIP() << "needs a tray host: trayer is not installed (package trayer)";
    VEMO_RUN_UNDER_X();
    QObject owner;
    platform::Tray* tray = platform::createSystemTray(&owner);
    tray->setEnabled(true);
    EXPECT_FALSE(tray->available());
    EXPECT_FALSE(tray->shown());

    auto panel = std::make_unique<test::TrayHost>();
    ASSERT_TRUE(panel->start());
    EXPECT_TRUE(test::waitUntil([&] { return tray->shown(); }, 20000));

    panel.reset();  // the panel quits: no icon to click any more
    EXPECT_TRUE(test::waitUntil([&] { return !tray->shown(); }, 20000));
    test::TrayHost restarted;
    ASSERT_TRUE(restarted.start());
    EXPECT_TRUE(test::waitUntil([&] { return tray->shown(); }, 20000));

    tray->setEnabled(false);
    EXPECT_FALSE(tray->shown());
}

}  // namespace
}  // namespace vemo
