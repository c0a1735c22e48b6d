#include <gtest/gtest.h>

#include "core/client_state.h"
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
        RegistryCursor reg;
        reg.setroot(kCurrentUser);
        reg.openkey("\\Software\\vemosoftclient", true);
        reg.setname("savelang");
        reg.writestring("3");
    }
    RegistryCursor reg;
    reg.setroot(kCurrentUser);
    reg.openkey("Software\\vemosoftclient", false);
    reg.setname("savelang");
    EXPECT_EQ(reg.readstring(), "3");
}

TEST_F(RegistryCursorTest, DroppedObjectHasStoredItsValue) {
    {
        RegistryCursor reg;
        reg.setroot(kLocalMachine);
        reg.openkey("\\SOFTWARE\\vemosoftclient", true);
        reg.setname("IPCombobox2");
        reg.writestring("line 7");
        reg.setname("flag");
        reg.writebool(true);
    }
    auto other = sandbox_.reopen();
    RegistryCursor reg(other.get());
    reg.setroot(kLocalMachine);
    reg.openkey("SOFTWARE\\vemosoftclient", false);
    reg.setname("ipcombobox2");
    EXPECT_EQ(reg.readstring(), "line 7");
    reg.setname("FLAG");
    EXPECT_TRUE(reg.readbool());
    EXPECT_TRUE(reg.valueexists("Flag"));
}

TEST_F(RegistryCursorTest, MissingValuesReadAsEmptyAndFalse) {
    RegistryCursor reg;
    reg.setroot(kCurrentUser);
    reg.openkey("Software\\vemosoftclient", true);
    reg.settext("held");
    reg.setname("absent");
    EXPECT_EQ(reg.readstring(), "");
    EXPECT_EQ(reg.gettext(), "held");
    EXPECT_EQ(reg.readstring(true), "");
    EXPECT_EQ(reg.gettext(), "");
    EXPECT_FALSE(reg.readbool());
    EXPECT_FALSE(reg.valueexists("absent"));
}

TEST_F(RegistryCursorTest, EmptyNameReadsTheDefaultValue) {
    RegistryCursor reg;
    reg.setroot(kCurrentUser);
    reg.openkey("Software\\vemosoftclient", true);
    reg.setname("");
    EXPECT_EQ(reg.readstring(), "");
    reg.writestring("default text");
    EXPECT_EQ(reg.readstring(true), "default text");
    EXPECT_EQ(reg.gettext(), "default text");
}

TEST_F(RegistryCursorTest, ReadingAValueOfTheOtherTypeRaises) {
    RegistryCursor reg;
    reg.setroot(kCurrentUser);
    reg.openkey("Software\\vemosoftclient", true);
    reg.setname("number");
    reg.writebool(false);
    reg.setname("text");
    reg.writestring("2");
    reg.setname("number");
    EXPECT_THROW(reg.readstring(), platform::RegistryError);
    EXPECT_FALSE(reg.readbool());
    reg.setname("text");
    EXPECT_THROW(reg.readbool(), platform::RegistryError);
    // Writing replaces the value and its type.
    reg.writebool(true);
    EXPECT_TRUE(reg.readbool());
}

TEST_F(RegistryCursorTest, AfterAFailedOpenReadsAreEmptyAndWritesRaise) {
    RegistryCursor reg;
    reg.setroot(kCurrentUser);
    reg.openkey("Software\\NotThere", false);
    reg.setname("x");
    EXPECT_EQ(reg.readstring(), "");
    EXPECT_FALSE(reg.readbool());
    EXPECT_THROW(reg.writestring("y"), platform::RegistryError);
    EXPECT_THROW(reg.writebool(true), platform::RegistryError);
    EXPECT_FALSE(
        sandbox_.registry().openKey(platform::RegRoot::CurrentUser, "Software\\NotThere", false));
}

TEST_F(RegistryCursorTest, ChangingTheRootClosesTheKey) {
    RegistryCursor reg;
    reg.setroot(kCurrentUser);
    reg.openkey("Software\\vemosoftclient", true);
    reg.setroot(kLocalMachine);
    reg.setname("x");
    EXPECT_THROW(reg.writestring("y"), platform::RegistryError);
}

TEST(RegistryCursorWithoutRegistry, ReadsNothingAndRefusesWrites) {
    platform::Registry* const previous = cs().env.registry;
    cs().env.registry = nullptr;
    RegistryCursor reg(nullptr);
    cs().env.registry = previous;
    reg.setroot(kCurrentUser);
    reg.openkey("Software\\vemosoftclient", true);
    reg.setname("x");
    EXPECT_EQ(reg.readstring(), "");
    EXPECT_THROW(reg.writestring("y"), platform::RegistryError);
}

}  // namespace
}  // namespace vemo
