// Protection of the remembered password: the key-file layer and the keyring when one answers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>

#include "platform/secrets/file_key_secrets.h"
#include "platform/secrets/keyring_secrets.h"
#include "platform/secrets/secrets.h"
#include "support/session_keyring.h"

namespace vemo::platform {
namespace {

// Seals one password and opens it again through a key file, through the session keyring, and
// through the layered object makeSecrets builds over them. Each protect result goes back into
// unprotect, often on a second object over the same path, which shows that the key or item lives
// outside the object. The FileKey and Keyring fixtures give each test its own temporary folder,
// while one keyring session serves the whole Keyring suite. The secret mixes punctuation, a space
// and non-Latin characters, so a lossy text conversion would fail the comparisons.
const QString kSecret = QStringLiteral("p+ss&w0rd 密码");

class FileKey : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // The "sub" folder does not exist at first, so protect has to create it; tests that lay a file
    // here by hand call mkpath before.
    QString keyPath() const { return dir_.filePath("sub/secret.key"); }
    // Keeps only the nine permission bits. The struct starts zeroed, so a failed stat reads as
    // mode 0 and cannot pass for 0600.
    static mode_t modeOf(const QString& path) {
        struct stat st {};
        stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 0777;
    }
    QTemporaryDir dir_;
};

TEST_F(FileKey, SealsAndOpensWithAKeyOnlyTheUserReads) {
    FileKeySecrets secrets(keyPath());
    const auto stored = secrets.protect("password", kSecret);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->startsWith(FileKeySecrets::prefix));
    EXPECT_FALSE(stored->contains(QStringLiteral("w0rd")));
    EXPECT_NE(secrets.protect("password", kSecret), stored) << "a fresh nonce every time";
    EXPECT_EQ(secrets.unprotect(*stored), kSecret);
    EXPECT_EQ(FileKeySecrets(keyPath()).unprotect(*stored), kSecret) << "the key outlives a run";
    EXPECT_EQ(modeOf(keyPath()), 0600u);
    EXPECT_EQ(QFile(keyPath()).size(), 32);
}

TEST_F(FileKey, ValuesItCannotOpenAreRefused) {
    FileKeySecrets secrets(keyPath());
    const QString stored = *secrets.protect("password", kSecret);
    QString tampered = stored;
    const qsizetype last = tampered.size() - 3;
    // An 'A' becomes 'B' and anything else becomes 'A', so the text is sure to differ from what
    // was sealed.
    tampered[last] = tampered[last] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QString renamed = stored;
    // The payload stays intact and only the name changes, so refusal shows that the name is bound
    // to the sealed data.
    renamed.replace("vemoaes1:password:", "vemoaes1:username:");
    const QString refused[] = {QStringLiteral("hunter2"),
                               QString(),
                               QStringLiteral("vemoaes1:"),
                               QStringLiteral("vemoaes1:password:***"),
                               QStringLiteral("vemoaes1:password:AAAA"),
                               tampered,
                               renamed};
    for (const QString& value : refused)
        EXPECT_FALSE(secrets.unprotect(value)) << value.toStdString();
    // This folder holds no key file, so unprotect has to fail for want of one and still leave the
    // folder empty.
    QTemporaryDir other;
    EXPECT_FALSE(FileKeySecrets(other.filePath("secret.key")).unprotect(stored))
        << "another key does not open it";
    EXPECT_FALSE(QFile::exists(other.filePath("secret.key"))) << "opening never creates a key";
}

TEST_F(FileKey, ALooseKeyFileIsTightened) {
    FileKeySecrets first(keyPath());
    const QString stored = *first.protect("password", kSecret);
    // Loosened after sealing, so the return to 0600 must come from unprotect on the new object,
    // not from creating the key.
    ASSERT_EQ(chmod(QFile::encodeName(keyPath()).constData(), 0644), 0);
    EXPECT_EQ(FileKeySecrets(keyPath()).unprotect(stored), kSecret);
    EXPECT_EQ(modeOf(keyPath()), 0600u);
}

TEST_F(FileKey, ALinkInPlaceOfTheKeyIsNotFollowed) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("target.key");
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The target has the right size for a key, 32 bytes, so a length check alone would not refuse
    // it.
    f.write(QByteArray(32, 'k'));
    f.close();
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("sub")));
    ASSERT_TRUE(QFile::link(target, keyPath()));
    EXPECT_FALSE(FileKeySecrets(keyPath()).protect("password", kSecret));
}

// A key file left empty or cut short by a crash opens nothing; sealing anew replaces it with a
// whole key, while anything that is not the user's own file is never touched.
struct KeyFileCase {
    const char* what;
    // Puts the damaged item at the path; returning false stops the test before it seals.
    std::function<bool(const QString& path)> lay;
    // Whether protect should yield a value; when false, the test ends after checking that it did
    // not.
    bool sealed;
    bool needsRoot = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KeyFileCase; otherwise a failure could print the parameter as raw bytes.
void PrintTo(const KeyFileCase& c, std::ostream* os) {
    *os << c.what;
}

// FileKey already derives from Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class DamagedKeyFile : public FileKey, public ::testing::WithParamInterface<KeyFileCase> {};

// Opening with WriteOnly creates or truncates the file. An empty array counts as success, since 0
// bytes written equals size 0; the data is flushed when the QFile closes on return.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST_P(DamagedKeyFile, IsReplacedOnlyWhenItIsTheUsersOwn) {
    const KeyFileCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("sub")));
    ASSERT_TRUE(c.lay(keyPath())) << c.what;
    FileKeySecrets secrets(keyPath());
    const auto stored = secrets.protect("password", kSecret);
    ASSERT_EQ(stored.has_value(), c.sealed) << c.what;
    if (!c.sealed) return;
    EXPECT_EQ(FileKeySecrets(keyPath()).unprotect(*stored), kSecret) << c.what;
    EXPECT_EQ(modeOf(keyPath()), 0600u) << c.what;
    EXPECT_EQ(QFile(keyPath()).size(), 32) << c.what;
    // Hidden files are counted too, so a leftover whose name starts with a dot would make this 2
    // instead of 1.
    EXPECT_EQ(QDir(dir_.filePath("sub")).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no staging file left behind";
}

// The first three cases are the user's own regular files of the wrong size (0, 5 and 64 bytes) and
// get replaced; the folder and the other user's file must make protect fail.
INSTANTIATE_TEST_SUITE_P(
    Secrets, DamagedKeyFile,
    ::testing::Values(
        KeyFileCase{"empty after a crash", [](const QString& p) { return writeFile(p, {}); }, true},
        KeyFileCase{"cut short", [](const QString& p) { return writeFile(p, "short"); }, true},
        KeyFileCase{"too long", [](const QString& p) { return writeFile(p, QByteArray(64, 'k')); },
                    true},
        KeyFileCase{"a folder", [](const QString& p) { return QDir().mkpath(p); }, false},
        KeyFileCase{"owned by another user",
                    [](const QString& p) {
                        // Written first and given away afterwards. Root can normally open such a
                        // file anyway, so the refusal has to come from looking at its owner.
                        return writeFile(p, {}) &&
                               chown(QFile::encodeName(p).constData(), 65534, 65534) == 0;
                    },
                    false, true}));

TEST_F(FileKey, OpeningNeverReplacesADamagedKey) {
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("sub")));
    ASSERT_TRUE(writeFile(keyPath(), "short"));
    EXPECT_FALSE(FileKeySecrets(keyPath()).unprotect(
        QStringLiteral("vemoaes1:password:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")));
    // "short" is 5 bytes; the same size afterwards shows that unprotect did not put a 32-byte key
    // in its place.
    EXPECT_EQ(QFile(keyPath()).size(), 5);
}

TEST(ProtectedForm, TellsTheClientsOwnValuesFromClearText) {
    EXPECT_TRUE(isProtectedValue(QStringLiteral("vemoaes1:password:AAAA")));
    EXPECT_TRUE(isProtectedValue(QStringLiteral("vemokeyring1:password")));
    // Only the form is judged: a bare prefix counts as protected here, although FileKeySecrets
    // refuses to open it.
    EXPECT_TRUE(isProtectedValue(QStringLiteral("vemoaes1:")));
    // Near misses: the prefix needs its colon, its lower case and its place at the very start.
    for (const char* clear : {"hunter2", "", "vemoaes1", "VEMOAES1:password:AAAA", " vemoaes1:x"})
        EXPECT_FALSE(isProtectedValue(QString::fromUtf8(clear))) << clear;
}

TEST_F(FileKey, LayeredSecretsWithoutKeyringUseTheKeyFile) {
    const auto secrets = makeSecrets(keyPath(), dir_.filePath("user.reg"), false);
    const auto stored = secrets->protect("password", kSecret);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->startsWith(FileKeySecrets::prefix));
    EXPECT_EQ(secrets->unprotect(*stored), kSecret);
    // With the keyring switched off, a reference to it must be refused, not returned as if it were
    // the password.
    EXPECT_FALSE(secrets->unprotect(QStringLiteral("vemokeyring1:password")));
}

class Keyring : public ::testing::Test {
  protected:
    // Built once for the suite, so the tests share one session and keep apart by hive path, which
    // is new in each test's folder.
    static void SetUpTestSuite() { session_ = std::make_unique<test::SessionKeyring>(); }
    static void TearDownTestSuite() { session_.reset(); }
    void SetUp() override {
        if (!session_->failure().isEmpty())
            GTEST_SKIP() << "no Secret Service to talk to: " << session_->failure().toStdString();
        ASSERT_TRUE(dir_.isValid());
    }
    QString hive(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir_;

  private:
    inline static std::unique_ptr<test::SessionKeyring> session_;
};

TEST_F(Keyring, StoresOnlyAReferenceInTheValue) {
    KeyringSecrets keyring(hive("user.reg"));
    // The process id keeps the item name distinct between test processes running at the same time.
    const QString name = QStringLiteral("test-%1").arg(getpid());
    const auto stored = keyring.protect(name, kSecret);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, KeyringSecrets::prefix + name);
    EXPECT_EQ(keyring.unprotect(*stored), kSecret);
    EXPECT_FALSE(keyring.unprotect(QStringLiteral("plain")));
}

// A run over temporary hives (the demo) stores under the same name as the real client.
TEST_F(Keyring, EachHiveKeepsItsOwnItem) {
    KeyringSecrets real(hive("real/user.reg"));
    KeyringSecrets demo(hive("demo/user.reg"));
    const auto realStored = real.protect("password", kSecret);
    // Both objects use the name "password"; were items keyed by name alone, this call would
    // overwrite the first secret.
    const auto demoStored = demo.protect("password", "demo123");
    ASSERT_TRUE(realStored && demoStored);
    EXPECT_EQ(real.unprotect(*realStored), kSecret) << "the demo run left the real item alone";
    EXPECT_EQ(demo.unprotect(*demoStored), "demo123");
    EXPECT_EQ(KeyringSecrets(hive("real/../real/user.reg")).unprotect(*realStored), kSecret)
        << "the same hive however its path is written";
    // The stored value carries just the name, so an object for another hive looks for its own item
    // and finds none.
    EXPECT_FALSE(KeyringSecrets(hive("other/user.reg")).unprotect(*realStored));
}

TEST_F(Keyring, LayeredSecretsPreferTheKeyring) {
    const auto secrets = makeSecrets(dir_.filePath("secret.key"), hive("user.reg"), true);
    const auto stored = secrets->protect("password", kSecret);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->startsWith(KeyringSecrets::prefix));
    EXPECT_EQ(secrets->unprotect(*stored), kSecret);
    EXPECT_FALSE(QFile::exists(dir_.filePath("secret.key"))) << "no key file needed";
}

}  // namespace
}  // namespace vemo::platform
