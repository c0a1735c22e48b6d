// The first L2TP dial on a machine: the remote access parameters key view of the dialer layer
// (present exactly when the xl2tpd program is), the first-use message, and the service host
// search that finds nothing on Linux.
#include "vpn/l2tp_preparation.h"

#include "platform/dialer/rasman_view.h"
#include "support/engine_fixture.h"

namespace vemo::test {
namespace {

class L2tpPreparationTest : public EngineTest {
  protected:
    // The key exists when program is executable; L2TP dials end at once (xl2tpd fails).
    void mountKeyView(const QString& program) {
        platform::installRasManParametersView(*registry, program, machineHive);
        dialerSettings.xl2tpdProgram = QStringLiteral("/bin/false");
        rebuildEngine();
        LineChoice choice = view().chosenLine();
        choice.protocol = platform::TunnelProtocol::L2tp;
        view().choose(choice);
    }
    std::optional<platform::RegValue> prohibitIpsec() {
        return registry->readValue(platform::RegRoot::LocalMachine,
                                   QString::fromLatin1(platform::kRasManParametersKey),
                                   QStringLiteral("ProhibitIpSec"));
    }
    const QString kFirstUse = QStringLiteral(
        "1、此台电脑是第一次使用L2TP模式，点击确定后将自动进行必要的参数设置，请稍等10秒左右\r\n\r"
        "\n"
        "2、如果导致您的网络断线或无法成功连接，请重新启动电脑再试");
};

TEST_F(L2tpPreparationTest, TheFirstL2tpDialWritesTheValueOnceAndGoesOn) {
    mountKeyView(QStringLiteral("/bin/true"));
    signIn();
    chooseLine(QStringLiteral("上海电信1"));
    connectChosen();
    EXPECT_EQ(prompts.texts(), QStringList{kFirstUse});
    ASSERT_TRUE(prohibitIpsec().has_value());
    EXPECT_EQ(prohibitIpsec()->dword, 1u);
    EXPECT_NE(connection.handle, 0u) << "the connect went on with the L2TP entry";
    EXPECT_EQ(view().chosenLine().protocol, platform::TunnelProtocol::L2tp);
    engine->disconnectByUser();
    prompts.clear();
    connectChosen();
    EXPECT_TRUE(prompts.texts().isEmpty()) << "already prepared";
    EXPECT_NE(connection.handle, 0u);
}

TEST_F(L2tpPreparationTest, WithoutTheKeyTheL2tpConnectEndsWithItsMessage) {
    mountKeyView(dir.filePath("no-xl2tpd"));
    signIn();
    chooseLine(QStringLiteral("上海电信1"));
    connectChosen();
    EXPECT_EQ(prompts.texts(),
              QStringList{QStringLiteral("系统出错，不支持L2TP，将以PPTP模式连接")});
    EXPECT_EQ(connection.handle, 0u);
    EXPECT_EQ(view().chosenLine().protocol, platform::TunnelProtocol::L2tp) << "the choice stays";
    EXPECT_FALSE(view().connectLocked());
}

TEST_F(L2tpPreparationTest, WithoutANetworkServiceHostOnlyTheValueIsWritten) {
    mountKeyView(QStringLiteral("/bin/true"));
    const qint64 before = clock.elapsedMs();
    restartVpnServices(engine->context());
    EXPECT_EQ(clock.elapsedMs(), before) << "no waits";
    ASSERT_TRUE(prohibitIpsec().has_value());
    EXPECT_EQ(prohibitIpsec()->dword, 1u);
}

}  // namespace
}  // namespace vemo::test
