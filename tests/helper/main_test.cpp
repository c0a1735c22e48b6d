// The helper's boot-time undo as a process, over a machine hive in a temporary folder: it says
// what it could not put back and fails then, so the unit that runs it at boot shows it.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "net/host_journal.h"
#include "platform/registry/hive_registry.h"
#include "support/helper_client.h"

namespace vemo::test {
namespace {

// Each test runs the helper once as a child process and judges it by exit code and standard error.
// The test and the child share only files in the fixture's temporary folder: the machine hive,
// where a test may first plant a journal entry, and the resolver file written in SetUp. Planting
// must therefore come before restore().
struct UndoRun {
    // Stays -1 when the helper timed out or crashed, which matches neither 0 nor 3, the codes the
    // tests expect.
    int exitCode = -1;
    QString errors;
};

class HelperRestoreNetwork : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(writeResolvConf(dir.path(), "10.53.0.1"));
    }

    QString machineHive() const { return dir.filePath("machine.reg"); }

    // The registry object lives only for this call, so the test no longer has it open when
    // restore() starts the helper on the same hive.
    void writeJournalEntry(const QString& name, const QString& text) {
        platform::HiveRegistry registry(dir.filePath("user.reg"), machineHive());
        ASSERT_TRUE(registry.openKey(platform::RegRoot::LocalMachine, HostJournal::kKey, true));
        ASSERT_TRUE(registry.writeValue(platform::RegRoot::LocalMachine, HostJournal::kKey, name,
                                        platform::RegValue::string(text)));
    }

    UndoRun restore() {
        QProcess helper;
        helper.start(helperProgram(), {"--restore-network", "--machine-hive", machineHive(),
                                       "--resolver", "resolvconf:" + dir.filePath("resolv.conf")});
        UndoRun run;
        // Also false when the program could not be started, so that case ends here too.
        if (!helper.waitForFinished(kHelperWaitMs)) {
            helper.kill();
            helper.waitForFinished();
            run.errors = "the helper did not end";
            return run;
        }
        // QProcess gives a meaningful exit code only after a normal exit.
        run.exitCode = helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
        run.errors = QString::fromLocal8Bit(helper.readAllStandardError());
        return run;
    }

    QTemporaryDir dir;
};

// Nothing has created machine.reg here, so a missing hive must count as nothing to undo.
TEST_F(HelperRestoreNetwork, AnEmptyJournalIsDone) {
    const UndoRun run = restore();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
}

TEST_F(HelperRestoreNetwork, WhatCannotBePutBackFailsTheUndoAndIsNamed) {
    writeJournalEntry("0000000001", "route-added|not|a|route");
    const UndoRun run = restore();
    EXPECT_EQ(run.exitCode, 3) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("not undone")) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("0000000001")) << run.errors.toStdString();
}

}  // namespace
}  // namespace vemo::test
