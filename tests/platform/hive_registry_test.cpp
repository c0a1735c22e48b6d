/*
 * Exercises the registry kept in hive files, inside a sandbox with one file for the user root and
 * one for the machine root. Most checks write through one instance and read through another, or
 * parse the file itself, so that they see what reached the disk and not what an instance
 * remembers. Damaged files are planted from outside to see what is kept, copied aside and
 * reported. The last tests fork writers that compete or get killed, and expect a whole hive
 * afterwards.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>

#include "platform/registry/hive_document.h"
#include "support/hive_sandbox.h"

namespace vemo::platform {
namespace {

using test::HiveSandbox;

constexpr auto kUser = RegRoot::CurrentUser;
constexpr auto kMachine = RegRoot::LocalMachine;
// The tests open this key with create set before they store into it, because writing a value does
// not create a missing key.
const QString kKey = QStringLiteral("Software\\vemosoftclient");

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives empty bytes, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::optional<HiveDocument> parseFile(const QString& path, const QString& root) {
    // Uses the strict parser, so one bad line makes the result empty where the registry would
    // salvage the rest. A missing file counts as empty text, which parses as an empty hive.
    return HiveDocument::parse(readFile(path), root, nullptr);
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    // The mask drops the file type and keeps the permission bits, including setuid, setgid and
    // sticky. A failed stat gives 0, which matches none of the modes expected here.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Runs body in a forked child and returns its exit status (body's result, or -1 if killed).
int runInChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // _exit ends the child without running the exit handlers or flushing the stdio buffers it
    // inherited from the test process.
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit status holds eight bits, so body should return a value from 0 to 255. That leaves -1
    // free to mean death by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The value, or a marker no test expects when it is missing.
RegValue orMissing(const std::optional<RegValue>& v) {
    // Text and number are both set to unlikely values, so a check on either one fails when the
    // value is missing.
    return v.value_or(RegValue{RegValue::Type::String, QStringLiteral("<missing>"), 0xdeadbeefu});
}

class HiveRegistryTest : public ::testing::Test {
  protected:
    // Declared before reg_, which is bound to the registry inside it; members are initialised in
    // the order of their declaration.
    HiveSandbox sandbox_;
    HiveRegistry& reg_ = sandbox_.registry();
};

TEST_F(HiveRegistryTest, ValuesPersistAcrossInstancesWithTheirTypes) {
    ASSERT_TRUE(reg_.openKey(kUser, kKey, true));
    ASSERT_TRUE(reg_.writeValue(kUser, kKey, "username", RegValue::string("alice")));
    ASSERT_TRUE(reg_.writeValue(kUser, kKey, "savepassword", RegValue::number(1)));
    ASSERT_TRUE(reg_.openKey(kMachine, "SOFTWARE\\vemosoftclient", true));
    ASSERT_TRUE(reg_.writeValue(kMachine, "SOFTWARE\\vemosoftclient", "AREACombobox2",
                                RegValue::string("Area 3")));

    // A second instance on the same files, so what it reads has come from the disk. The lookups
    // also use another case than the writes did.
    auto other = sandbox_.reopen();
    const auto name = other->readValue(kUser, "SOFTWARE\\VEMOSOFTCLIENT", "USERNAME");
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(name->type, RegValue::Type::String);
    EXPECT_EQ(name->text, "alice");
    const auto flag = other->readValue(kUser, kKey, "savepassword");
    ASSERT_TRUE(flag.has_value());
    EXPECT_EQ(flag->type, RegValue::Type::Dword);
    EXPECT_EQ(flag->dword, 1u);
    EXPECT_EQ(
        orMissing(other->readValue(kMachine, "software\\vemosoftclient", "areacombobox2")).text,
        "Area 3");
    // The key exists under both roots but the value was stored under the machine root, so the user
    // root must not show it.
    EXPECT_FALSE(other->readValue(kUser, "SOFTWARE\\vemosoftclient", "AREACombobox2"));
    EXPECT_TRUE(parseFile(sandbox_.machineHivePath(), "HKEY_LOCAL_MACHINE").has_value());
}

TEST_F(HiveRegistryTest, FilesAndFoldersGetTheirModes) {
    // Creating a key is enough to write the file; no value is needed for the modes to be checked.
    ASSERT_TRUE(reg_.openKey(kUser, kKey, true));
    ASSERT_TRUE(reg_.openKey(kMachine, kKey, true));
    EXPECT_EQ(modeOf(sandbox_.userHivePath()), 0600u);
    EXPECT_EQ(modeOf(sandbox_.machineHivePath()), 0600u) << "it holds the host-change journal";
    EXPECT_EQ(modeOf(QFileInfo(sandbox_.userHivePath()).absolutePath()), 0700u);
    EXPECT_EQ(modeOf(QFileInfo(sandbox_.machineHivePath()).absolutePath()), 0700u);
}

// A machine hive an earlier version left readable by everyone is closed at its next write.
TEST_F(HiveRegistryTest, AMachineHiveOpenToEveryoneIsClosedAtItsNextWrite) {
    ASSERT_TRUE(reg_.openKey(kMachine, kKey, true));
    ASSERT_TRUE(reg_.writeValue(kMachine, kKey, "AREACombobox2", RegValue::string("Area 1")));
    // Loosens the file behind the registry's back. A write that carried over the mode of the
    // existing file would leave it at 0644.
    ASSERT_EQ(::chmod(QFile::encodeName(sandbox_.machineHivePath()).constData(), 0644), 0);
    ASSERT_TRUE(reg_.writeValue(kMachine, kKey, "AREACombobox2", RegValue::string("Area 2")));
    EXPECT_EQ(modeOf(sandbox_.machineHivePath()), 0600u);
}

TEST_F(HiveRegistryTest, MissingKeysAreNotCreatedUnlessAsked) {
    EXPECT_FALSE(reg_.openKey(kUser, kKey, false));
    EXPECT_FALSE(reg_.writeValue(kUser, kKey, "x", RegValue::string("y")));
    // Neither the failed open nor the failed write may leave a file behind.
    EXPECT_FALSE(QFileInfo::exists(sandbox_.userHivePath()));
    EXPECT_TRUE(reg_.openKey(kUser, kKey, true));
    EXPECT_TRUE(reg_.openKey(kUser, "\\software\\VEMOSOFTCLIENT", false));
    // Software was not asked for by itself; it came into being as the parent of kKey.
    EXPECT_TRUE(reg_.openKey(kUser, "Software", false));
    // A root that the registry does not serve is refused even when creation is asked for.
    EXPECT_FALSE(reg_.openKey(static_cast<RegRoot>(0x80000000u), "", true));
}

TEST_F(HiveRegistryTest, ListsAndDeletesValues) {
    // Creates kKey as well, on the way to its child.
    ASSERT_TRUE(reg_.openKey(kUser, kKey + "\\Child", true));
    ASSERT_TRUE(reg_.writeValue(kUser, kKey, "a", RegValue::string("1")));
    ASSERT_TRUE(reg_.writeValue(kUser, kKey, "B", RegValue::number(2)));
    EXPECT_EQ(reg_.valueNames(kUser, kKey), (QStringList{"a", "B"}));
    EXPECT_EQ(reg_.subKeys(kUser, kKey), QStringList{"Child"});
    EXPECT_TRUE(reg_.deleteValue(kUser, kKey, "b"));
    // The first call removed B, found through the other case, so the second has nothing to delete
    // and says so.
    EXPECT_FALSE(reg_.deleteValue(kUser, kKey, "b"));
    EXPECT_EQ(sandbox_.reopen()->valueNames(kUser, kKey), QStringList{"a"});
}

// A view that records the path it is handed and holds no data. Reads answer with the label, which
// tells which of two mounts was asked. The entries in seen look like key for a lookup, key|name
// for a read and key|name=text for a write.
class RecordingView : public RegistryView {
  public:
    bool hasKey(const QString& subKey) override {
        seen << subKey;
        return true;
    }
    std::optional<RegValue> read(const QString& subKey, const QString& name) override {
        seen << subKey + "|" + name;
        return RegValue::string(label);
    }
    bool write(const QString& subKey, const QString& name, const RegValue& value) override {
        seen << subKey + "|" + name + "=" + value.text;
        return true;
    }
    QString label;
    QStringList seen;
};

TEST_F(HiveRegistryTest, MountsServeEveryPathBelowTheirPrefixLongestFirst) {
    auto outer = std::make_shared<RecordingView>();
    auto inner = std::make_shared<RecordingView>();
    outer->label = "outer";
    inner->label = "inner";
    reg_.mount(kMachine, "SYSTEM\\Tcpip", outer);
    // Lies below the first mount and is spelt in another case, so the paths under it match both
    // prefixes and the longer one has to win.
    reg_.mount(kMachine, "system\\tcpip\\Interfaces", inner);

    EXPECT_EQ(orMissing(reg_.readValue(kMachine, "SYSTEM\\Tcpip\\Parameters", "x")).text, "outer");
    EXPECT_EQ(
        orMissing(reg_.readValue(kMachine, "System\\TCPIP\\Interfaces\\{eth0}", "NameServer")).text,
        "inner");
    EXPECT_TRUE(reg_.writeValue(kMachine, "SYSTEM\\Tcpip\\Interfaces\\{eth0}", "NameServer",
                                RegValue::string("10.0.0.1")));
    // Opening the mount point itself passes an empty path to the view, which is the second entry
    // expected in outer->seen.
    EXPECT_TRUE(reg_.openKey(kMachine, "SYSTEM\\Tcpip", false));
    // Views get the path with their prefix cut off. SYSTEM\Tcpip\Parameters reaches the outer one
    // as Parameters, and nothing meant for the inner one shows up here.
    EXPECT_EQ(outer->seen, (QStringList{"Parameters|x", ""}));
    EXPECT_EQ(inner->seen, (QStringList{"{eth0}|NameServer", "{eth0}|NameServer=10.0.0.1"}));
    // Not under a mount: a prefix must match whole names, and the other root is separate.
    EXPECT_FALSE(reg_.readValue(kMachine, "SYSTEM\\TcpipX", "x"));
    EXPECT_FALSE(reg_.readValue(kUser, "SYSTEM\\Tcpip", "x"));
    // The write above went to the view alone, so no machine hive was created.
    EXPECT_FALSE(QFileInfo::exists(sandbox_.machineHivePath()));
}

// Puts bytes in the hive's place without going through the registry. The folder is created first
// because the registry may not have written anything yet.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// One unparseable line used to move the whole hive aside and read it as empty
// (savelang and every other value lost; in the machine hive, the journal).
TEST_F(HiveRegistryTest, ADamagedHiveLosesOnlyWhatIsDamaged) {
    const QByteArray damaged =
        "REGEDIT4\n\n"
        "[HKEY_CURRENT_USER\\Software\\vemosoftclient]\n"
        "\"savelang\"=\"2\"\n"
        "\"username\"=\"dem\n"
        "\"routemode\"=dword:00000001\n";
    writeFile(sandbox_.userHivePath(), damaged);
    // The capture runs on past the second instance and the later write, so a repeated report from
    // either would be caught below.
    testing::internal::CaptureStderr();
    // The first access loads the file, and with that come the salvage, the copy and the report.
    // The checks on the files rely on this read having happened.
    EXPECT_EQ(orMissing(reg_.readValue(kUser, kKey, "savelang")).text, "2");
    EXPECT_EQ(orMissing(reg_.readValue(kUser, kKey, "routemode")).dword, 1u);
    EXPECT_FALSE(reg_.readValue(kUser, kKey, "username"));
    // A copy of the damaged file beside it; the hive itself holds what could be read.
    EXPECT_EQ(readFile(sandbox_.userHivePath() + ".bad"), damaged);
    const auto now = parseFile(sandbox_.userHivePath(), "HKEY_CURRENT_USER");
    ASSERT_TRUE(now.has_value());
    // Values keep the order of the file, with the broken one left out.
    EXPECT_EQ(now->valueNames(kKey), (QStringList{"savelang", "routemode"}));
    const auto damage = reg_.damage(kUser);
    ASSERT_TRUE(damage.has_value());
    EXPECT_EQ(damage->what.lines, 1);
    EXPECT_EQ(damage->what.first, "line 5: malformed value line");
    EXPECT_EQ(damage->keptAt, sandbox_.userHivePath() + ".bad");

    // Reported once: other instances and later reads find a whole file, and no second copy.
    auto other = sandbox_.reopen();
    EXPECT_EQ(orMissing(other->readValue(kUser, kKey, "savelang")).text, "2");
    // This instance found the file already rewritten without the bad line, so it has no damage to
    // tell of.
    EXPECT_FALSE(other->damage(kUser).has_value());
    ASSERT_TRUE(reg_.writeValue(kUser, kKey, "savelang", RegValue::string("1")));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("1 line(s) could not be read (first line 5: malformed value line)"),
              std::string::npos)
        << said;
    // The first and the last position of the phrase can agree only if it is not said twice.
    EXPECT_EQ(said.find("is damaged"), said.rfind("is damaged")) << said;
    EXPECT_FALSE(QFileInfo::exists(sandbox_.userHivePath() + ".bad.1"));
}

TEST_F(HiveRegistryTest, GarbageKeepsItsReadableKeysAndASecondCopyDoesNotOverwriteTheFirst) {
    const QByteArray garbage = "this is not a hive\n[HKEY_CURRENT_USER\\A]\n";
    writeFile(sandbox_.userHivePath(), garbage);
    EXPECT_FALSE(reg_.readValue(kUser, "A", "x"));
    EXPECT_TRUE(reg_.openKey(kUser, "A", false)) << "the readable key is kept";
    EXPECT_EQ(readFile(sandbox_.userHivePath() + ".bad"), garbage);
    ASSERT_TRUE(reg_.openKey(kUser, kKey, true));
    ASSERT_TRUE(reg_.writeValue(kUser, kKey, "x", RegValue::string("fresh")));
    EXPECT_EQ(orMissing(sandbox_.reopen()->readValue(kUser, kKey, "x")).text, "fresh");

    // Replaces the file after reg_ has already used it. The next write must look at the disk again
    // and not store from what it read earlier.
    writeFile(sandbox_.userHivePath(), "garbage again");
    // Nothing of it could be read, so the key is gone and the write finds no key to store into.
    EXPECT_FALSE(reg_.writeValue(kUser, kKey, "x", RegValue::string("y")));
    // The first copy stays as it was and the second gets a numbered name, so neither damaged file
    // is lost.
    EXPECT_EQ(readFile(sandbox_.userHivePath() + ".bad"), garbage);
    EXPECT_EQ(readFile(sandbox_.userHivePath() + ".bad.1"), "garbage again");
}

// A key deeper than any real hive has is not read at all; the file is moved aside as
// for other damage and the hive starts empty.
TEST_F(HiveRegistryTest, AHiveBeyondTheLimitsIsMovedAsideWhole) {
    QByteArray deep = "REGEDIT4\n\n[HKEY_CURRENT_USER";
    for (int i = 0; i < 8000; ++i) deep += "\\a";
    // The second key is sound. Its value is still lost, because a hive over the depth limit is
    // refused whole and not salvaged line by line.
    deep += "]\n\"v\"=\"x\"\n[HKEY_CURRENT_USER\\Software\\vemosoftclient]\n\"savelang\"=\"2\"\n";
    writeFile(sandbox_.userHivePath(), deep);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reg_.readValue(kUser, kKey, "savelang"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("key deeper than 512 levels"), std::string::npos) << said;
    EXPECT_EQ(readFile(sandbox_.userHivePath() + ".bad"), deep);
    // Nothing was salvaged, so no new hive takes the old one's place until something is stored.
    EXPECT_FALSE(QFileInfo::exists(sandbox_.userHivePath()));
    const auto damage = reg_.damage(kUser);
    ASSERT_TRUE(damage.has_value());
    EXPECT_TRUE(damage->what.refused);
    // The registry stays usable after the refusal: the key and its value can be created anew.
    ASSERT_TRUE(reg_.openKey(kUser, kKey, true));
    ASSERT_TRUE(reg_.writeValue(kUser, kKey, "savelang", RegValue::string("1")));
}

TEST_F(HiveRegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    // Created before the fork, so both writers only add values to a key that is already there.
    ASSERT_TRUE(reg_.openKey(kUser, kKey, true));
    constexpr int kPerProcess = 60;
    auto writer = [this](const char* prefix) {
        return [this, prefix] {
            // Opened inside the child, so each process works with its own instance and not with a
            // copy of the parent's.
            auto own = sandbox_.reopen();
            for (int i = 0; i < kPerProcess; ++i)
                if (!own->writeValue(kUser, kKey, QStringLiteral("%1%2").arg(prefix).arg(i),
                                     RegValue::number(static_cast<quint32>(i))))
                    return 1;
            return 0;
        };
    };
    // Forked by hand because runInChild() waits for its child. The second writer must start while
    // the first may still be running, and the first is collected afterwards.
    const pid_t first = ::fork();
    if (first == 0) ::_exit(writer("first")());
    const int secondStatus = runInChild(writer("second"));
    int firstStatus = 0;
    ::waitpid(first, &firstStatus, 0);
    ASSERT_EQ(secondStatus, 0);
    ASSERT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0);

    auto fresh = sandbox_.reopen();
    // Two times 60 gives 120 values. A writer that stored a hive it had read before the other's
    // last write would drop that value, and the count would fall short.
    EXPECT_EQ(fresh->valueNames(kUser, kKey).size(), 2 * kPerProcess);
    for (int i = 0; i < kPerProcess; ++i) {
        EXPECT_EQ(orMissing(fresh->readValue(kUser, kKey, QStringLiteral("first%1").arg(i))).dword,
                  quint32(i));
        EXPECT_EQ(orMissing(fresh->readValue(kUser, kKey, QStringLiteral("second%1").arg(i))).dword,
                  quint32(i));
    }
}

TEST_F(HiveRegistryTest, WriterDyingHalfwayThroughTheFileLeavesThePreviousHive) {
    ASSERT_TRUE(reg_.openKey(kUser, kKey, true));
    ASSERT_TRUE(reg_.writeValue(kUser, kKey, "counter", RegValue::number(1)));
    const QByteArray before = readFile(sandbox_.userHivePath());
    // The file size limit kills the child with SIGXFSZ once it has written the first 4 KiB of
    // the new content: a crash at a known point inside the write.
    const int status = runInChild([this] {
        // Set in the child alone, so the test process keeps its own limit.
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        auto own = sandbox_.reopen();
        // 65,536 characters, far more than the 4,096 bytes allowed, so the write cannot finish.
        own->writeValue(kUser, kKey, "padding", RegValue::string(QString(1 << 16, u'p')));
        return 0;
    });
    // Only death by a signal gives -1. A status of 3 would mean the limit could not be set, and 0
    // that the write returned.
    EXPECT_EQ(status, -1) << "the writer should have been killed by the size limit";
    // Compared byte for byte: a writer that wrote over the hive in place would have left a cut-off
    // file here.
    EXPECT_EQ(readFile(sandbox_.userHivePath()), before);
    EXPECT_EQ(orMissing(sandbox_.reopen()->readValue(kUser, kKey, "counter")).dword, 1u);
}

TEST_F(HiveRegistryTest, KillDuringWritesLeavesAWholeHive) {
    ASSERT_TRUE(reg_.openKey(kUser, kKey, true));
    // A large value makes each write take long enough for the kill to land inside one.
    const QString padding(1 << 20, u'p');
    ASSERT_TRUE(reg_.writeValue(kUser, kKey, "padding", RegValue::string(padding)));
    for (int round = 1; round <= 3; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            auto own = sandbox_.reopen();
            for (quint32 n = 1;; ++n) {
                // The byte is sent after writeValue() has returned, so the parent knows that many
                // values were stored before it kills the child. The loop has no end of its own.
                if (!own->writeValue(kUser, kKey, "counter", RegValue::number(n))) ::_exit(1);
                if (::write(pipeFds[1], "+", 1) != 1) ::_exit(2);
            }
        }
        ::close(pipeFds[1]);
        char ack = 0;
        // Waits for 2, 4 and then 6 finished writes, so the kill falls at a different point in
        // each round. The parent has closed its writing end, so if the child exits early read()
        // returns 0 and the check fails without hanging.
        for (int seen = 0; seen < round * 2; ++seen) ASSERT_EQ(::read(pipeFds[0], &ack, 1), 1);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(pipeFds[0]);

        // Parses the file directly and strictly. Going through the registry could salvage a
        // damaged hive and hide it.
        const auto doc = parseFile(sandbox_.userHivePath(), "HKEY_CURRENT_USER");
        ASSERT_TRUE(doc.has_value()) << "round " << round;
        EXPECT_EQ(orMissing(doc->value(kKey, "padding")).text, padding);
        const auto counter = doc->value(kKey, "counter");
        ASSERT_TRUE(counter.has_value());
        // At least, not exactly: the child may have stored more values between its last byte read
        // here and the kill. In round 3 the counter must be 6 or higher.
        EXPECT_GE(counter->dword, quint32(round * 2));
    }
    // The next writer clears the dead writers' temporaries.
    ASSERT_TRUE(reg_.writeValue(kUser, kKey, "after", RegValue::string("ok")));
    const QStringList leftovers =
        QFileInfo(sandbox_.userHivePath()).dir().entryList({"user.reg.tmp*"}, QDir::Files);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(' ').toStdString();
    // A .bad copy would mean that some instance along the way had found the hive damaged.
    EXPECT_FALSE(QFileInfo::exists(sandbox_.userHivePath() + ".bad"));
}

}  // namespace
}  // namespace vemo::platform
