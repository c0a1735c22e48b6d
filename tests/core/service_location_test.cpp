// The service settings the window and the command line read when nothing names a file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/service_location.h"

namespace vemo {
namespace {

// An installed copy beside the program (bin/../share/vemoipclient) wins over the build's.
TEST(ServiceLocation, TheInstalledCopyWinsOverTheBuildsOwn) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    ASSERT_TRUE(QDir(prefix.path()).mkpath("bin"));
    const QString bin = prefix.filePath("bin");
    EXPECT_EQ(defaultServiceConfig(bin), QStringLiteral(VEMO_DEFAULT_SERVICE_CONFIG));

    ASSERT_TRUE(QDir(prefix.path()).mkpath("share/vemoipclient"));
    QFile installed(prefix.filePath("share/vemoipclient/service.ini"));
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    installed.close();
    EXPECT_EQ(defaultServiceConfig(bin), prefix.filePath("share/vemoipclient/service.ini"));
}

}  // namespace
}  // namespace vemo
