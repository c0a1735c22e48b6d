// Protection of the remembered password: the key-file layer and the keyring when one answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/secrets/file_key_secrets.h"
#include "platform/secrets/keyring_secrets.h"
#include "platform/secrets/secrets.h"

namespace vemo::platform {
namespace {

const QString kSecret = QStringLiteral("p+ss&w0rd 密码");

class FileKey : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString keyPath() const { return dir_.filePath("sub/secret.key"); }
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
    tampered[last] = tampered[last] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QString renamed = stored;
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
    QTemporaryDir other;
    EXPECT_FALSE(FileKeySecrets(other.filePath("secret.key")).unprotect(stored))
        << "another key does not open it";
    EXPECT_FALSE(QFile::exists(other.filePath("secret.key"))) << "opening never creates a key";
}

TEST_F(FileKey, ALooseKeyFileIsTightened) {
    FileKeySecrets first(keyPath());
    const QString stored = *first.protect("password", kSecret);
    ASSERT_EQ(chmod(QFile::encodeName(keyPath()).constData(), 0644), 0);
    EXPECT_EQ(FileKeySecrets(keyPath()).unprotect(stored), kSecret);
    EXPECT_EQ(modeOf(keyPath()), 0600u);
}

TEST_F(FileKey, ALinkInPlaceOfTheKeyIsNotFollowed) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("target.key");
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(32, 'k'));
    f.close();
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("sub")));
    ASSERT_TRUE(QFile::link(target, keyPath()));
    EXPECT_FALSE(FileKeySecrets(keyPath()).protect("password", kSecret));
}

TEST_F(FileKey, LayeredSecretsWithoutKeyringUseTheKeyFile) {
    const auto secrets = makeSecrets(keyPath(), false);
    const auto stored = secrets->protect("password", kSecret);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->startsWith(FileKeySecrets::prefix));
    EXPECT_EQ(secrets->unprotect(*stored), kSecret);
    EXPECT_FALSE(secrets->unprotect(QStringLiteral("vemokeyring1:password")));
}

TEST(Keyring, StoresOnlyAReferenceInTheValue) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus, so no Secret Service to talk to";
    KeyringSecrets keyring;
    const QString name = QStringLiteral("test-%1").arg(getpid());
    const auto stored = keyring.protect(name, kSecret);
    if (!stored) GTEST_SKIP() << "the session has no Secret Service that accepts items";
    EXPECT_EQ(*stored, KeyringSecrets::prefix + name);
    EXPECT_EQ(keyring.unprotect(*stored), kSecret);
    EXPECT_FALSE(keyring.unprotect(QStringLiteral("plain")));
}

}  // namespace
}  // namespace vemo::platform
