/*
 * Checks a lock that belongs to a hive file and lives beside it, under the hive's path plus
 * ".client.lock". One object at a time gets Held from take; another gets Taken and can read the
 * holder's name and pid from the file's text. The lock and that text are separate: text without a
 * live lock keeps nobody out, and unreadable text does not weaken a lock that is held. Several
 * objects on the same path in one process stand in for the competing programs.
 */
#include "platform/instance/machine_hive_lock.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace vemo {
namespace {

using platform::MachineHiveLock;

class MachineHiveLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running. The hive file itself is never
        // created; only its folder has to exist.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("var"));
    }
    QString hive() const { return dir.filePath("var/machine.reg"); }
    // Replaces the text of the lock file from outside, without taking the lock, even while another
    // object holds it.
    void writeLockFile(const QByteArray& content) {
        QFile file(hive() + ".client.lock");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }
    QTemporaryDir dir;
};

// The journal's owner is one at a time, whoever it is, and a later taker learns who it is.
TEST_F(MachineHiveLockTest, OneHolderAtATimeAndTheOthersLearnWho) {
    MachineHiveLock helper(hive());
    ASSERT_EQ(helper.take(MachineHiveLock::kHelper), MachineHiveLock::Result::Held);
    EXPECT_EQ(helper.path(), hive() + ".client.lock");

    MachineHiveLock client(hive());
    // Both objects are in the same process and still exclude each other, so the lock must belong
    // to the object and not to the process as a whole.
    EXPECT_EQ(client.take(MachineHiveLock::kClient), MachineHiveLock::Result::Taken);
    EXPECT_FALSE(client.held());
    ASSERT_TRUE(client.holder());
    EXPECT_EQ(client.holder()->name, MachineHiveLock::kHelper);
    EXPECT_EQ(client.holder()->pid, ::getpid());
    EXPECT_EQ(client.describeHolder(),
              QStringLiteral("vemoipclient-helper (pid %1)").arg(getpid()));

    helper.release();
    // The object that was refused can try again; a failed take does not use it up.
    EXPECT_EQ(client.take(MachineHiveLock::kClient), MachineHiveLock::Result::Held);
    MachineHiveLock later(hive());
    EXPECT_EQ(later.take(MachineHiveLock::kHelper), MachineHiveLock::Result::Taken);
    ASSERT_TRUE(later.holder());
    // The name is now the client's, so each successful take replaces what the previous holder
    // wrote.
    EXPECT_EQ(later.holder()->name, MachineHiveLock::kClient);
}

// What a holder that is gone left in the file counts for nothing: only a live holder's lock
// does. And a file that names no holder in the expected form is no holder's word.
TEST_F(MachineHiveLockTest, OnlyALiveHolderCountsAndItsFileIsReadWithCare) {
    writeLockFile("vemoipclient-helper 999999\n");
    {
        // The inner scope destroys this object and so frees the lock; otherwise the first take in
        // the loop below would fail.
        MachineHiveLock after(hive());
        EXPECT_EQ(after.take(MachineHiveLock::kClient), MachineHiveLock::Result::Held)
            << "the holder is gone";
    }
    // Each entry breaks the "name pid" form in its own way: nothing at all, no pid, a third word,
    // another name, pid zero, a pid too large for 32 bits, control characters, and an overlong
    // name.
    const QByteArray garbage[] = {"",
                                  "vemoipclient-helper\n",
                                  "vemoipclient-helper 12 extra\n",
                                  "VEMO 12\n",
                                  "vemoipclient-helper 0\n",
                                  "vemoipclient-helper 12345678901\n",
                                  "vemoipclient-helper 1\x1b[2J\n",
                                  QByteArray(200, 'a') + " 12\n"};
    for (const QByteArray& content : garbage) {
        SCOPED_TRACE(content.toStdString());
        MachineHiveLock holder(hive());
        ASSERT_EQ(holder.take(MachineHiveLock::kHelper), MachineHiveLock::Result::Held);
        // Written after the take, since taking the lock puts the holder's own line in the file.
        writeLockFile(content);
        MachineHiveLock other(hive());
        EXPECT_EQ(other.take(MachineHiveLock::kClient), MachineHiveLock::Result::Taken);
        EXPECT_FALSE(other.holder());
        // Without a readable holder the description falls back to a general phrase and repeats
        // none of the file's content.
        EXPECT_EQ(other.describeHolder(), "another client");
    }
}

// A child the holder started (a dial's pppd) does not keep the journal's owner alive once the
// holder lets go.
TEST_F(MachineHiveLockTest, TheHoldersChildrenDoNotHoldIt) {
    MachineHiveLock holder(hive());
    ASSERT_EQ(holder.take(MachineHiveLock::kHelper), MachineHiveLock::Result::Held);
    QProcess child;
    child.start("sleep", {"60"});
    // Waits until the child is really running, so that it has started while the lock was held and
    // outlives the release below.
    ASSERT_TRUE(child.waitForStarted(30000));
    holder.release();
    MachineHiveLock next(hive());
    EXPECT_EQ(next.take(MachineHiveLock::kClient), MachineHiveLock::Result::Held);
    // Ends the child instead of leaving it to sleep for a minute; the wait then collects it before
    // the QProcess is destroyed.
    child.kill();
    child.waitForFinished(30000);
}

TEST_F(MachineHiveLockTest, AFolderThatCannotHoldTheLockSaysWhy) {
    // A plain file stands where the folder should be, so the lock file cannot be created whatever
    // the user's rights are; a folder without write permission would not stop root.
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    MachineHiveLock lock(dir.filePath("not-a-folder/machine.reg"));
    EXPECT_EQ(lock.take(MachineHiveLock::kHelper), MachineHiveLock::Result::Unavailable);
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(lock.error().contains(dir.filePath("not-a-folder/machine.reg.client.lock")))
        << lock.error().toStdString();
}

}  // namespace
}  // namespace vemo
