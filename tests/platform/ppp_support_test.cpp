// The pppd dialer on a kernel without PPP: the device it needs is a file of the test's own, so a
// dial meets a missing device and, once the file is there, a present one (the stand-in pppd).
#include "platform/dialer/ppp_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "platform/dialer/dialer.h"
#include "support/qt_print.h"
#include "support/stand_in_pppd.h"

namespace vemo {
namespace {

using platform::RasCode;

class PppSupport : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings = test::standInDialerSettings(dir.path());
        // Only the path is set here; a test that wants the device present makes the folder and the
        // file itself.
        settings.pppDevice = dir.filePath("dev/ppp");
        scenario.emplace(dir.path(), QStringList{"outcome=wait", "report=" + report()});
    }

    QString report() const { return dir.filePath("report"); }
    QStringList runtimeFiles() const {
        // QDir::System is needed to list sockets, which AllEntries leaves out. A folder that does
        // not exist gives an empty list too.
        return QDir(settings.runtimeFolder)
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    }
    // An entry of the protocol with credentials, dialed; the dial's result.
    quint32 dialEntry(platform::Dialer& dialer, platform::TunnelProtocol protocol,
                      quint32* handle) {
        platform::EntryProperties entry = platform::defaultEntryProperties();
        entry.protocol = protocol;
        entry.serverAddress = QStringLiteral("vpn1.example.test");
        // EXPECT and not ASSERT, since ASSERT returns without a value and so works only in void
        // functions.
        EXPECT_EQ(dialer.writeEntry("1215114233", entry), RasCode::kSuccess);
        EXPECT_EQ(dialer.writeDialCredentials("1215114233", {"user1", "secret1"}),
                  RasCode::kSuccess);
        return dialer.dial("1215114233", handle);
    }

    QTemporaryDir dir;
    platform::DialerSettings settings;
    // Declared after dir, so it is destroyed before the temporary folder is removed.
    std::optional<test::StandInScenario> scenario;
};

TEST_F(PppSupport, WithoutTheDeviceADialOfEitherProtocolFailsAtOnceAndStartsNothing) {
    // Both rounds share the settings and folders, so anything the first leaves behind also fails
    // the second.
    for (const auto protocol : {platform::TunnelProtocol::Pptp, platform::TunnelProtocol::L2tp}) {
        auto dialer = platform::makeDialer(settings);
        quint32 handle = 0;
        EXPECT_EQ(dialEntry(*dialer, protocol, &handle), RasCode::kNoPppSupport);
        EXPECT_EQ(handle, 0u);
        EXPECT_FALSE(dialer->firstActiveConnection().has_value());
        EXPECT_FALSE(QFile::exists(report())) << "pppd never ran";
        EXPECT_TRUE(runtimeFiles().isEmpty()) << runtimeFiles().join(' ').toStdString();
        EXPECT_EQ(dialer->checkDialCredentials("1215114233"), RasCode::kSuccess)
            << "the entry stays for a later dial";
    }
}

TEST_F(PppSupport, OnceTheDeviceIsThereTheSameDialerDials) {
    auto dialer = platform::makeDialer(settings);
    quint32 handle = 0;
    // This first dial writes the entry and credentials that the later dial uses, and its refusal
    // must not be remembered by the dialer.
    ASSERT_EQ(dialEntry(*dialer, platform::TunnelProtocol::Pptp, &handle), RasCode::kNoPppSupport);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("dev")));
    // An empty regular file is enough to count as the device. QFile does not make missing folders,
    // hence the mkpath before it.
    QFile device(settings.pppDevice);
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    device.close();
    ASSERT_EQ(dialer->dial("1215114233", &handle), RasCode::kSuccess);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(dialer->currentStatus(handle).state, RasCode::kConnectDevice);
    EXPECT_EQ(dialer->hangUp(handle, 3000), RasCode::kSuccess);
}

}  // namespace
}  // namespace vemo
