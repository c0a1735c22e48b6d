// `--restore-network` over hives in a temporary folder: a journal it cannot
// read whole makes it fail with a message saying so, never "restored" nor "needs root".
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/restore_network.h"
#include "net/host_journal.h"
#include "platform/registry/hive_registry.h"

namespace vemo {
namespace {

using platform::RegRoot;
using platform::RegValue;

class RestoreNetwork : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("VEMO_RESOLVER", ("resolvconf:" + dir.filePath("resolv.conf")).toUtf8());
    }
    void TearDown() override { qunsetenv("VEMO_RESOLVER"); }
    QString userHive() const { return dir.filePath("user.reg"); }
    QString machineHive() const { return dir.filePath("machine.reg"); }
    void writeEntry(const QString& name, const QString& text) {
        platform::HiveRegistry registry(userHive(), machineHive());
        ASSERT_TRUE(registry.openKey(RegRoot::LocalMachine, HostJournal::kKey, true));
        ASSERT_TRUE(registry.writeValue(RegRoot::LocalMachine, HostJournal::kKey, name,
                                        RegValue::string(text)));
    }

    QTemporaryDir dir;
    QString message;
};

TEST_F(RestoreNetwork, AnEmptyJournalIsRestored) {
    EXPECT_EQ(restoreNetwork(userHive(), machineHive(), &message), 0);
    EXPECT_EQ(message, "network settings restored");
}

TEST_F(RestoreNetwork, AnEntryThatCannotBeReadFailsSayingSo) {
    writeEntry("0000000001", "route-added|not|a|route");
    EXPECT_EQ(restoreNetwork(userHive(), machineHive(), &message), kJournalUnreadable);
    EXPECT_TRUE(message.contains("1 entry of the network change journal cannot be read"))
        << message.toStdString();
    EXPECT_FALSE(message.contains("root")) << message.toStdString();
    EXPECT_FALSE(message.contains("restored")) << message.toStdString();
    // The entry stays for a person to look at.
    platform::HiveRegistry after(userHive(), machineHive());
    EXPECT_FALSE(HostJournal(&after).isEmpty());
}

TEST_F(RestoreNetwork, ADamagedMachineHiveFailsSayingSoAndKeepsTheRest) {
    writeEntry("0000000001", "dns|nosuchif0||10.53.0.1");
    QFile file(machineHive());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\"0000000002\"=\"route-deleted|0|0|0|16845322\n");  // cut short by a crash
    file.close();
    EXPECT_EQ(restoreNetwork(userHive(), machineHive(), &message), kJournalUnreadable);
    EXPECT_TRUE(message.contains("machine hive was damaged")) << message.toStdString();
    EXPECT_TRUE(message.contains(machineHive() + ".bad")) << message.toStdString();
    EXPECT_TRUE(QFile::exists(machineHive() + ".bad"));
    // The readable entry was undone (its interface is gone, so there was nothing to put back).
    platform::HiveRegistry after(userHive(), machineHive());
    EXPECT_TRUE(HostJournal(&after).isEmpty());
}

}  // namespace
}  // namespace vemo
