// The tray icon: its looks follow the connection, and on a real X display a tray that comes up
// after the client still gets the icon, and one that goes takes it along.
#include <gtest/gtest.h>

#include <QImage>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <memory>

#include "platform/tray/tray.h"
#include "support/main_window_fixture.h"
#include "support/x_session.h"

namespace vemo {
namespace {

QImage shownImage(const QSystemTrayIcon& icon, int size) {
    return icon.icon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage drawing(const char* state, int size) {
    return QImage(QStringLiteral(":/icons/tray-%1-%2.png").arg(QLatin1String(state)).arg(size))
        .convertToFormat(QImage::Format_ARGB32);
}

TEST(SystemTray, TheIconShowsWhetherTheTunnelIsUp) {
    QObject owner;
    platform::Tray* tray = platform::createSystemTray(&owner);
    const QSystemTrayIcon* icon = tray->findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    ASSERT_FALSE(drawing("connected", 22).isNull()) << "the drawings are not in the resources";
    ASSERT_NE(drawing("connected", 22), drawing("disconnected", 22));
    EXPECT_EQ(shownImage(*icon, 22), drawing("disconnected", 22)) << "a new icon says: not up";

    const struct {
        bool connected;
        const char* state;
    } steps[] = {
        {true, "connected"}, {true, "connected"}, {false, "disconnected"}, {true, "connected"}};
    tray->setHint(QStringLiteral("塔沃加速器 v8.1"));
    for (const auto& step : steps) {
        tray->setConnected(step.connected);
        for (const int size : {16, 22, 32, 64})
            EXPECT_EQ(shownImage(*icon, size), drawing(step.state, size))
                << step.state << " at " << size << " px";
        EXPECT_EQ(tray->hint(), QStringLiteral("塔沃加速器 v8.1")) << "the looks leave the hint";
    }
}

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
