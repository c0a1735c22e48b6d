/*
 * Checks a cursor that reaches registry values by root, key and name. The calls go in that order,
 * setRoot, openKey, setName, then a read or write, because changing the root closes the key. Reads
 * without a value or an open key give empty text or false, while writes without a key and reads of
 * the wrong type raise RegistryError.
 */
#include <gtest/gtest.h>

#include "core/client_context.h"
#include "core/registry_cursor.h"
#include "support/hive_sandbox.h"

namespace vemo {
namespace {

constexpr platform::RegRoot kCurrentUser = platform::RegRoot::CurrentUser;
constexpr platform::RegRoot kLocalMachine = platform::RegRoot::LocalMachine;

class RegistryCursorTest : public ::testing::Test {
  protected:
    test::HiveSandbox sandbox_;
};

TEST_F(RegistryCursorTest, LeadingBackslashOpensTheSameKey) {
    {
        // The inner block ends the first cursor before the second one opens the key, so the value
        // must come from the registry.
        RegistryCursor reg(&sandbox_.registry());
        reg.setRoot(kCurrentUser);
        reg.openKey("\\Software\\vemosoftclient", true);
        reg.setName("savelang");
        reg.writeString("3");
    }
    RegistryCursor reg(&sandbox_.registry());
    reg.setRoot(kCurrentUser);
    reg.openKey("Software\\vemosoftclient", false);
    reg.setName("savelang");
    EXPECT_EQ(reg.readString(), "3");
}

TEST_F(RegistryCursorTest, DroppedObjectHasStoredItsValue) {
    {
        RegistryCursor reg(&sandbox_.registry());
        reg.setRoot(kLocalMachine);
        reg.openKey("\\SOFTWARE\\vemosoftclient", true);
        reg.setName("IPCombobox2");
        reg.writeString("line 7");
        reg.setName("flag");
        reg.writeBool(true);
    }
    // Reads through another registry object than the one written to, so the value cannot come from
    // the old cursor. It is declared before the cursor that points at it and therefore outlives
    // it. The lookups also show that value names match in any letter case.
    auto other = sandbox_.reopen();
    RegistryCursor reg(other.get());
    reg.setRoot(kLocalMachine);
    reg.openKey("SOFTWARE\\vemosoftclient", false);
    reg.setName("ipcombobox2");
    EXPECT_EQ(reg.readString(), "line 7");
    reg.setName("FLAG");
    EXPECT_TRUE(reg.readBool());
    EXPECT_TRUE(reg.valueExists("Flag"));
}

TEST_F(RegistryCursorTest, MissingValuesReadAsEmptyAndFalse) {
    RegistryCursor reg(&sandbox_.registry());
    reg.setRoot(kCurrentUser);
    reg.openKey("Software\\vemosoftclient", true);
    reg.setText("held");
    reg.setName("absent");
    EXPECT_EQ(reg.readString(), "");
    // A plain read leaves the held text alone; passing true replaces it with the result, even an
    // empty one.
    EXPECT_EQ(reg.text(), "held");
    EXPECT_EQ(reg.readString(true), "");
    EXPECT_EQ(reg.text(), "");
    EXPECT_FALSE(reg.readBool());
    EXPECT_FALSE(reg.valueExists("absent"));
}

TEST_F(RegistryCursorTest, EmptyNameReadsTheDefaultValue) {
    RegistryCursor reg(&sandbox_.registry());
    reg.setRoot(kCurrentUser);
    reg.openKey("Software\\vemosoftclient", true);
    // An empty name addresses the key's default value, which reads as empty text until it is
    // written.
    reg.setName("");
    EXPECT_EQ(reg.readString(), "");
    reg.writeString("default text");
    EXPECT_EQ(reg.readString(true), "default text");
    EXPECT_EQ(reg.text(), "default text");
}

TEST_F(RegistryCursorTest, ReadingAValueOfTheOtherTypeRaises) {
    RegistryCursor reg(&sandbox_.registry());
    reg.setRoot(kCurrentUser);
    reg.openKey("Software\\vemosoftclient", true);
    reg.setName("number");
    reg.writeBool(false);
    reg.setName("text");
    reg.writeString("2");
    reg.setName("number");
    // No conversion takes place between the two types: the stored false does not read as text, nor
    // does the text "2" read as a bool. The failed read leaves the value usable, as the next line
    // shows.
    EXPECT_THROW(reg.readString(), platform::RegistryError);
    EXPECT_FALSE(reg.readBool());
    reg.setName("text");
    EXPECT_THROW(reg.readBool(), platform::RegistryError);
    // Writing replaces the value and its type.
    reg.writeBool(true);
    EXPECT_TRUE(reg.readBool());
}

TEST_F(RegistryCursorTest, AfterAFailedOpenReadsAreEmptyAndWritesRaise) {
    RegistryCursor reg(&sandbox_.registry());
    reg.setRoot(kCurrentUser);
    // The failed open itself does not throw; it shows up only when something is written.
    reg.openKey("Software\\NotThere", false);
    reg.setName("x");
    EXPECT_EQ(reg.readString(), "");
    EXPECT_FALSE(reg.readBool());
    EXPECT_THROW(reg.writeString("y"), platform::RegistryError);
    EXPECT_THROW(reg.writeBool(true), platform::RegistryError);
    // Opening without creating fails still, so neither refused write has made the key.
    EXPECT_FALSE(
        sandbox_.registry().openKey(platform::RegRoot::CurrentUser, "Software\\NotThere", false));
}

TEST_F(RegistryCursorTest, ChangingTheRootClosesTheKey) {
    RegistryCursor reg(&sandbox_.registry());
    reg.setRoot(kCurrentUser);
    reg.openKey("Software\\vemosoftclient", true);
    // The key was opened under the other root and does not carry over; it would have to be opened
    // again before writing.
    reg.setRoot(kLocalMachine);
    reg.setName("x");
    EXPECT_THROW(reg.writeString("y"), platform::RegistryError);
}

TEST(RegistryCursorWithoutRegistry, ReadsNothingAndRefusesWrites) {
    RegistryCursor reg(nullptr);
    reg.setRoot(kCurrentUser);
    // With no registry behind the cursor even a creating open has no effect, and the cursor
    // behaves as after a failed open.
    reg.openKey("Software\\vemosoftclient", true);
    reg.setName("x");
    EXPECT_EQ(reg.readString(), "");
    EXPECT_THROW(reg.writeString("y"), platform::RegistryError);
}

}  // namespace
}  // namespace vemo
