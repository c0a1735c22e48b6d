// The connection engine as the demo run builds it: the simulated dialer with routes and
// resolver in memory, wired into the real main window, against the demo service. The user's
// whole round (connect, connected, traffic, balloon, disconnect, a line that fails) leaves the
// host's own routes and resolver exactly as they were, the local cut-off included.
#include "app/connection_wiring.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "core/localization.h"
#include "support/demo_dial_fixture.h"
#include "support/netns_fixture.h"
#include "support/strip_texts.h"
#include "vpn/connection_texts.h"

namespace vemo::test {
namespace {

QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString hostRoutes() {
    return runProgram(QStringLiteral("ip"), {"-4", "route", "show", "table", "all"});
}

TEST_F(DemoDial, TheUsersRoundIsShownAndTheHostIsLeftAlone) {
    const QString routesBefore = hostRoutes();
    const QByteArray resolverBefore = fileText(QStringLiteral("/etc/resolv.conf"));
    signIn();
    built.preferences->cutOffLocalNetwork = true;  // the cut-off of the local network
    built.hostNetwork->dns.setChosenServers(QStringLiteral("10.66.0.53"));
    chooseLine(QStringLiteral("上海电信1"));
    frm->connectButton->click();
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("正在建立连接（模拟拨号）"));
    screenshot("1-dialing");
    // The link comes up after a second; the status poll sees it at its next tick.
    clock.advance(2000);
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("连接成功（模拟拨号）"));
    EXPECT_TRUE(connection.connected);
    EXPECT_EQ(hostRoutes(), routesBefore) << "the cut-off and the tunnel live in memory";
    EXPECT_EQ(fileText(QStringLiteral("/etc/resolv.conf")), resolverBefore);
    clock.advance(4000);
    EXPECT_TRUE(frm->trafficLabel->text().startsWith(QStringLiteral("已加速:")));
    EXPECT_TRUE(frm->trafficLabel->text().endsWith(QStringLiteral("在线时间:00:00:06")));
    ASSERT_FALSE(prompts.shown().isEmpty());
    EXPECT_EQ(prompts.shown().first().kind, ShownPrompt::Kind::Balloon);
    EXPECT_EQ(prompts.shown().first().text,
              QStringLiteral("用户名:demo\n包月用户 到期日期2031-01-01"));
    screenshot("2-connected");

    frm->disconnectButton->click();
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("连接已经断开"));
    screenshot("3-disconnected");

    chooseLine(QStringLiteral("故障演示线路"));
    frm->connectButton->click();
    clock.advance(2000);
    EXPECT_EQ(frm->statusLabel->text(), QStringLiteral("错误：691 用户名和密码无法验证"));
    EXPECT_TRUE(frm->connectButton->isEnabled());
    screenshot("4-failed");

    frm->hooks.exitRoutes();
    EXPECT_EQ(hostRoutes(), routesBefore);
    EXPECT_EQ(fileText(QStringLiteral("/etc/resolv.conf")), resolverBefore);
}

// The connected window in English and in Traditional Chinese, and the same window while the first
// L2TP dial prepares the machine (the longest text of the strip): every strip text whole or cut
// short by its own label, none under another. VEMO_SCREENSHOTS keeps a picture of each.
class ConnectedWindow : public DemoDial, public ::testing::WithParamInterface<Language> {
  protected:
    void expectStripTextsApart(const char* moment) {
        SCOPED_TRACE(moment);
        QCoreApplication::processEvents();
        const QList<QLabel*> labels = labelsWithText(frm->statusPanel);
        EXPECT_GE(labels.size(), 2);
        for (QLabel* label : labels) {
            const auto* elided = qobject_cast<ElidedLabel*>(label);
            ASSERT_NE(elided, nullptr) << label->objectName().toStdString();
            const bool fits = QFontMetrics(label->font()).horizontalAdvance(label->text()) <=
                              label->contentsRect().width();
            EXPECT_TRUE(fits || elided->elided()) << label->objectName().toStdString();
            for (QLabel* other : labels) {
                if (other == label) continue;
                EXPECT_FALSE(drawnText(label).intersects(drawnText(other)))
                    << label->objectName().toStdString() << " under "
                    << other->objectName().toStdString();
            }
        }
    }
};

TEST_P(ConnectedWindow, ShowsEveryStripTextWholeOrCutShortByItsOwnLabel) {
    const Language language = GetParam();
    const QString name =
        language == Language::English ? QStringLiteral("english") : QStringLiteral("traditional");
    context.ui.language = language;
    frm->applyLanguage();
    signIn();  // the first line of the first area is chosen
    frm->show();
    frm->connectButton->click();
    clock.advance(2000);
    ASSERT_TRUE(connection.connected);
    EXPECT_EQ(frm->windowTitle(), titleForLanguage(language));
    expectStripTextsApart("connected");
    screenshot(qPrintable(QStringLiteral("connected-") + name));

    // As the first L2TP dial on a machine shows it, beside the line and the traffic.
    frm->statusLabel->setText(l2tpPreparationText(language));
    expectStripTextsApart("L2TP preparation");
    EXPECT_EQ(frm->statusLabel->text(), l2tpPreparationText(language)) << "kept whole";
    screenshot(qPrintable(QStringLiteral("l2tp-preparing-") + name));
    frm->hooks.exitRoutes();
}

INSTANTIATE_TEST_SUITE_P(Languages, ConnectedWindow,
                         ::testing::Values(Language::English, Language::Traditional),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return info.param == Language::English ? "English" : "Traditional";
                         });

}  // namespace
}  // namespace vemo::test
