// The login choices in the user hive: written at a successful login, restored at creation, the
// password kept protected.
#include <QDir>
#include <QTemporaryDir>

#include "support/login_fixture.h"

namespace vemo::test {
namespace {

using platform::RegValue;

// Checks the login dialog against the values it keeps in the user hive, in both directions. Some
// tests log in through the dialog and read the hive afterwards; others fill the hive first and
// look at what the dialog shows once opened. The order matters: values must be stored before
// openDialog(), because opening is when they are read, and tests that log in start the demo
// service first. The two small readers here turn a stored value into something comparable, and the
// parameterized RestoreLogin suite runs one restore scenario per table row.
class Remember : public LoginTest {
  protected:
    // A missing value comes back as "<missing>", so a failed comparison tells it apart from a
    // value stored as empty text. The type is not checked here.
    QString storedText(const char* name) {
        const auto value = stored(name);
        return value ? value->text : QStringLiteral("<missing>");
    }
    // Returns nullopt both for an absent value and for one that is not a Dword, so comparing with
    // 0u passes only when a numeric zero was really written.
    std::optional<quint32> storedFlag(const char* name) {
        const auto value = stored(name);
        if (!value || value->type != RegValue::Type::Dword) return std::nullopt;
        return value->dword;
    }
};

TEST_F(Remember, CheckedBoxKeepsUserAndProtectedPasswordAsTyped) {
    ASSERT_TRUE(startDemo());
    openDialog();
    // Index 1 differs from the 0 a fresh dialog shows, so the "1" expected in savelang cannot be
    // the default.
    dialog->languageCombo->setCurrentIndex(1);
    dialog->languageChanged();
    // The trailing blanks separate the two uses of the input: the session gets "demo", while the
    // hive must hold " demo " and a password that unprotects to "demo123 " with its blank.
    login(" demo ", "demo123 ", true);
    ASSERT_TRUE(account.loginOk);
    EXPECT_EQ(account.userName, "demo") << "the session gets the trimmed name";
    EXPECT_EQ(storedFlag("savepassword"), 1u);
    EXPECT_EQ(storedText("username"), " demo ");
    const QString password = storedText("password");
    EXPECT_FALSE(password.contains("demo123")) << "never in clear when it can be protected";
    EXPECT_EQ(secrets->unprotect(password), "demo123 ");
    EXPECT_EQ(storedFlag("saveautodial"), 0u);
    EXPECT_EQ(storedText("savelang"), "1");
}

TEST_F(Remember, WithoutProtectionThePasswordIsNotKeptAndTheUserIsTold) {
    ASSERT_TRUE(startDemo());
    QTemporaryDir elsewhere;
    // A folder where the key file should be, and no keyring: nothing can protect the password.
    ASSERT_TRUE(QDir().mkpath(elsewhere.filePath("secret.key")));
    const auto unusable = platform::makeSecrets(elsewhere.filePath("secret.key"),
                                                elsewhere.filePath("user.reg"), false);
    // The environment takes a plain pointer, so the local object keeps ownership and must stay
    // alive through the login that uses it.
    context.env.secrets = unusable.get();
    // An older user name makes a partial save visible: if the name were written before protection
    // failed, "earlier" would be gone.
    store("username", RegValue::string("earlier"));
    openDialog();
    dialog->languageCombo->setCurrentIndex(1);
    dialog->languageChanged();
    login("demo", "demo123", true);
    ASSERT_TRUE(account.loginOk);
    // The login itself clears the box that was ticked, in line with the 0 stored in savepassword.
    EXPECT_FALSE(dialog->rememberPasswordCheck->isChecked());
    EXPECT_EQ(storedFlag("savepassword"), 0u);
    EXPECT_EQ(storedText("username"), "earlier");
    EXPECT_FALSE(stored("password"));
    ASSERT_FALSE(prompts.shown().isEmpty());
    const ShownPrompt& told = prompts.shown().last();
    EXPECT_EQ(told.icon, platform::PromptIcon::Warning);
    EXPECT_TRUE(told.text.startsWith("The password was not remembered")) << told.text.toStdString();
    EXPECT_EQ(storedText("savelang"), "1") << "the rest of the login is saved";
}

TEST_F(Remember, UncheckedBoxLeavesTheStoredLoginAlone) {
    ASSERT_TRUE(startDemo());
    // Seeding 1 makes the later 0 proof of a write. The other two values differ from what is
    // typed, so overwriting either would show.
    store("savepassword", RegValue::number(1));
    store("username", RegValue::string("earlier"));
    store("password", RegValue::string("kept"));
    openDialog();
    login("demo", "demo123", false);
    ASSERT_TRUE(account.loginOk);
    EXPECT_EQ(storedFlag("savepassword"), 0u);
    EXPECT_EQ(storedText("username"), "earlier");
    EXPECT_EQ(storedText("password"), "kept");
    EXPECT_EQ(storedText("savelang"), "0");
}

TEST_F(Remember, FailedLoginWritesNothing) {
    ASSERT_TRUE(startDemo());
    openDialog();
    login("demo", "wrong", true);
    EXPECT_FALSE(account.loginOk);
    // These are the same five names a remembered login fills, so a save begun before the service's
    // answer would be caught whichever value came first.
    for (const char* name : {"savepassword", "username", "password", "saveautodial", "savelang"})
        EXPECT_FALSE(stored(name)) << name;
}

TEST_F(Remember, RestoringOnAFirstStartOnlyReads) {
    // The demo service is not started: restoring needs only the hive.
    openDialog();
    EXPECT_FALSE(registry->openKey(kUser, kKey, false)) << "the user's key is made at a login";
    EXPECT_FALSE(dialog->rememberPasswordCheck->isChecked());
    EXPECT_EQ(dialog->languageCombo->currentIndex(), 0);
}

TEST_F(Remember, ExpiredLoginIsRememberedToo) {
    ASSERT_TRUE(startDemo());
    openDialog();
    // Only the stored values are asserted here, not loginOk, since remembering is what this test
    // is about.
    login("expire", "expire123", true);
    EXPECT_EQ(storedText("username"), "expire");
    EXPECT_EQ(secrets->unprotect(storedText("password")), "expire123");
}

struct RestoreCase {
    const char* what;
    // nullopt leaves the value out of the hive altogether, unlike the password field, where
    // nullopt still stores something.
    std::optional<RegValue> savePassword;
    std::optional<RegValue> password;  // nullopt: written protected from "secret"
    bool checked;
    const char* user;
    const char* pass;
};

// Remember already derives from the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second test base.
class RestoreLogin : public Remember, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreLogin, FillsTheDialogFromTheHive) {
    const RestoreCase& c = GetParam();
    if (c.savePassword) store("savepassword", *c.savePassword);
    store("username", RegValue::string(" stored user "));
    // Dereferencing the result of protect() relies on the fixture's secrets being able to protect,
    // which holds as long as a row does not replace them.
    store("password",
          c.password ? *c.password : RegValue::string(*secrets->protect("password", "secret")));
    store("savelang", RegValue::string("1"));
    openDialog();
    EXPECT_EQ(dialog->rememberPasswordCheck->isChecked(), c.checked) << c.what;
    EXPECT_EQ(dialog->userEdit->text(), QString::fromUtf8(c.user)) << c.what;
    EXPECT_EQ(dialog->passwordEdit->text(), QString::fromUtf8(c.pass)) << c.what;
}

// A value in a protected form that cannot be opened gives an empty password, not its raw text,
// while the box stays ticked and the user is filled in. Text in no protected form, such as "old
// plain", is used as it stands. Without a numeric 1 in savepassword both edits stay empty,
// although a user and a password are stored.
INSTANTIATE_TEST_SUITE_P(
    Hive, RestoreLogin,
    ::testing::Values(
        RestoreCase{"remembered, protected", RegValue::number(1), std::nullopt, true,
                    " stored user ", "secret"},
        RestoreCase{"remembered in clear earlier", RegValue::number(1),
                    RegValue::string("old plain"), true, " stored user ", "old plain"},
        RestoreCase{"protected by a key since lost", RegValue::number(1),
                    RegValue::string("vemoaes1:password:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
                    true, " stored user ", ""},
        RestoreCase{"kept in a keyring item since gone", RegValue::number(1),
                    RegValue::string("vemokeyring1:password"), true, " stored user ", ""},
        RestoreCase{"not remembered", RegValue::number(0), std::nullopt, false, "", ""},
        RestoreCase{"never saved", std::nullopt, std::nullopt, false, "", ""},
        RestoreCase{"savepassword of the wrong type stops the restore", RegValue::string("1"),
                    std::nullopt, false, "", ""}));

// Shows the reading order: the flag is read before the language, so a flag of the wrong type
// leaves a perfectly good savelang of "1" unused.
TEST_F(Remember, WrongTypeStopsBeforeTheLanguage) {
    store("savepassword", RegValue::string("yes"));
    store("savelang", RegValue::string("1"));
    openDialog();
    EXPECT_EQ(dialog->languageCombo->currentIndex(), 0);
    EXPECT_EQ(context.ui.language, Language::Unchosen);
}

TEST_F(Remember, RestoredLoginLogsIn) {
    ASSERT_TRUE(startDemo());
    store("savepassword", RegValue::number(1));
    store("username", RegValue::string("demo"));
    store("password", RegValue::string(*secrets->protect("password", "demo123")));
    openDialog();
    // Nothing is typed before the click, so the login can succeed only with the restored name and
    // the unprotected password.
    dialog->loginButton->click();
    EXPECT_TRUE(account.loginOk);
}

}  // namespace
}  // namespace vemo::test
