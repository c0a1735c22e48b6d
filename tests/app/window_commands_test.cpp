/*
 * Holds the main window to its command table: the rows of windowCommands() say which menu an
 * action sits in, its name, its captions and what it runs, and each test walks the rows and
 * compares them with the live actions. A row's id leads to its action through frm.action() and
 * back to the row through windowCommand(). Since the table serves as the expectation too, a
 * separate test compares some captions with literal texts.
 */
#include "app/window_commands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include "account/login_dialog.h"
#include "app/client_session.h"
#include "app/main_window.h"
#include "platform/chinese/chinese.h"
#include "support/main_window_fixture.h"

namespace vemo {
namespace {

using test::ShellSandbox;

// The window is built from the sandbox's session, so the sandbox must stay declared before it;
// members are destroyed in reverse order, which lets the window go first.
class WindowCommands : public ::testing::Test {
  protected:
    // The dialog lives only for this call. The language it sets stays in the sandbox's context,
    // and the window's actions keep their new captions.
    void chooseLanguage(int comboIndex) {
        LoginDialog dialog(sandbox.context, &frm);
        dialog.languageCombo->setCurrentIndex(comboIndex);
        dialog.languageChanged();
    }

    // Every hook a command runs logs its name.
    const QStringList& recordHooks() {
        // Each logger keeps a reference to its table row, so the rows must stay in place for as
        // long as the hooks can run.
        for (const WindowCommand& command : windowCommands())
            if (command.hook)
                frm.hooks.*command.hook = [this, &command] {
                    ranHooks.append(QString::fromLatin1(command.hookName));
                };
        // Returned by reference: a caller fetches it once and sees each later entry, and clearing
        // ranHooks empties the caller's view as well.
        return ranHooks;
    }

    ShellSandbox sandbox;
    MainWindow frm{sandbox.session};
    QStringList ranHooks;
};

// The actions a container holds that come from the table (the menu bar holds its menus too).
QList<QAction*> commandActionsOf(QWidget* container) {
    QList<QAction*> held;
    for (QAction* item : container->actions())
        if (!item->menu()) held.append(item);
    return held;
}

TEST_F(WindowCommands, EveryMenuHoldsItsCommandsInTableOrder) {
    const std::pair<CommandMenu, QWidget*> menus[] = {
        {CommandMenu::Account, frm.accountMenu}, {CommandMenu::Help, frm.helpMenu},
        {CommandMenu::Refresh, frm.refreshMenu}, {CommandMenu::MenuBar, frm.menuBar()},
        {CommandMenu::Tray, frm.trayMenu},       {CommandMenu::Line, frm.lineMenu}};
    // Comparing whole lists catches a missing action, an extra one and a wrong order alike.
    for (const auto& [menu, container] : menus) {
        QList<QAction*> expected;
        for (const WindowCommand& command : windowCommands()) {
            if (command.menu != menu) continue;
            QAction* item = frm.action(command.id);
            // Stops the test here, because the next checks dereference the action.
            ASSERT_NE(item, nullptr) << command.objectName;
            EXPECT_EQ(item->objectName(), QString::fromLatin1(command.objectName));
            EXPECT_EQ(item->isVisible(), command.visible) << command.objectName;
            // Some rows also name a pointer member of the window; it must point to the same action
            // that the id finds.
            if (command.member) {
                EXPECT_EQ(frm.*command.member, item) << command.objectName;
            }
            expected.append(item);
        }
        EXPECT_EQ(commandActionsOf(container), expected) << container->objectName().toStdString();
    }
}

TEST_F(WindowCommands, ObjectNamesAreUniqueAndIdsFindTheirRows) {
    QSet<QString> names;
    for (const WindowCommand& command : windowCommands()) {
        // Compares addresses, not contents. If two rows shared an id, the lookup could return only
        // one of them and the other would fail here.
        EXPECT_EQ(&windowCommand(command.id), &command) << command.objectName;
        const QString name = QString::fromLatin1(command.objectName);
        EXPECT_FALSE(names.contains(name)) << command.objectName;
        names.insert(name);
        // An English caption requires a Chinese one beside it, but a row may have neither and keep
        // its designed text.
        EXPECT_TRUE(command.en == nullptr || command.zh != nullptr) << command.objectName;
        // A row runs a hook or a method, or nothing at all, but not both.
        EXPECT_FALSE(command.hook && command.method) << command.objectName;
        // The hook's name is what recordHooks() logs, so it must be present exactly where a hook
        // is.
        EXPECT_EQ(command.hook != nullptr, command.hookName != nullptr) << command.objectName;
    }
}

// Combo index 0, 1, 2 -> Simplified, English, Traditional.
TEST_F(WindowCommands, ALanguageRecaptionsEveryCommandFromTheTable) {
    // Ends on Simplified after the other two, so a caption that fails to change back is caught as
    // well.
    for (int index : {1, 2, 0}) {
        chooseLanguage(index);
        const Language language = sandbox.context.ui.language;
        for (const WindowCommand& command : windowCommands())
            EXPECT_EQ(frm.action(command.id)->text(), commandCaption(command, language))
                << command.objectName << " in combo index " << index;
    }
}

TEST(WindowCommandCaptions, SpotChecksInEveryLanguage) {
    struct Case {
        CommandId id;
        Language language;
        QString caption;
    };
    // Register shows why Unchosen is a case of its own: its caption there differs from the
    // Simplified one. The Traditional texts are expected to be the Simplified ones converted.
    const Case cases[] = {
        {CommandId::Register, Language::Unchosen, QStringLiteral("帐户注册")},
        {CommandId::Register, Language::Simplified, QStringLiteral("用户注册")},
        {CommandId::Register, Language::English, QStringLiteral("Register")},
        {CommandId::Register, Language::Traditional,
         platform::simpToTrad(QStringLiteral("用户注册"))},
        {CommandId::CopyLineName, Language::English, QStringLiteral("copy line name")},
        {CommandId::TrayShow, Language::Traditional,
         platform::simpToTrad(QStringLiteral("显示主界面"))},
        // Commands without captions of their own keep the designed one in every language.
        {CommandId::TrayConnect, Language::English, QStringLiteral("连接")},
        {CommandId::OneKeyChange, Language::Traditional, QStringLiteral("一键换IP")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandCaption(windowCommand(c.id), c.language), c.caption)
            << windowCommand(c.id).objectName << " language " << static_cast<int>(c.language);
}

// Every hook command runs its own hook and no other: a crossed connection shows as the wrong
// name in the log.
TEST_F(WindowCommands, EachHookCommandRunsItsOwnHook) {
    const QStringList& ran = recordHooks();
    for (const WindowCommand& command : windowCommands()) {
        if (!command.hook) continue;
        // Leaves just this command's entries in the log, so a hook that runs twice fails the
        // comparison too.
        ranHooks.clear();
        frm.action(command.id)->trigger();
        EXPECT_EQ(ran, QStringList{QString::fromLatin1(command.hookName)}) << command.objectName;
    }
}

TEST_F(WindowCommands, CommandsWithoutHandlersDoNothingWhenTriggered) {
    const QStringList& ran = recordHooks();
    // Rows with a method are left out, since triggering them would run window code that the hook
    // log does not cover.
    for (const WindowCommand& command : windowCommands())
        if (!command.hook && !command.method) frm.action(command.id)->trigger();
    EXPECT_TRUE(ran.isEmpty()) << ran.join(u',').toStdString();
    EXPECT_TRUE(sandbox.prompts.shown().isEmpty());
}

}  // namespace
}  // namespace vemo
