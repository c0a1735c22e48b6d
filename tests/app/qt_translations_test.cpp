// Qt's own texts in the interface language: the standard buttons and the line edit's menu Qt
// labels itself, the translation a later choice puts in place of the one before, English Qt
// texts when a translation is missing, and the wired window following the login dialog's box.
#include "app/qt_translations.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "account/login_dialog.h"
#include "app/main_window.h"
#include "app/wiring.h"
#include "support/echo_scripted_icmp.h"
#include "support/qt_print.h"
#include "support/settings_fixture.h"

namespace vemo::test {
namespace {

// What the dialog button boxes and message boxes of Qt 6 ask for their standard buttons.
QString qtCancel() {
    // translate() hands back the source text when no installed translator knows it, so "Cancel"
    // here also means that no Qt translation is active. SetUp and TearDown rely on that.
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

// Two labels are kept because "Cancel" reads 取消 in both Chinese variants. Only "Close" (关闭 or 關閉)
// tells Simplified from Traditional.
struct Labels {
    QString cancel;
    QString close;
};

// Reads a box that already exists, so it shows whether live buttons were relabelled. The box must
// hold both buttons, since button() returns null for one it lacks.
Labels buttonBoxLabels(const QDialogButtonBox& box) {
    return {box.button(QDialogButtonBox::Cancel)->text(),
            box.button(QDialogButtonBox::Close)->text()};
}

// A new box looks its texts up while it is built, so this sees the current translator without any
// event being delivered.
Labels freshButtonBoxLabels() {
    const QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    return buttonBoxLabels(box);
}

QStringList lineEditMenuTexts() {
    QLineEdit edit;
    // The caller owns the menu. Declared after edit, it is destroyed first, while the line edit
    // still exists.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    // The part after the tab is the shortcut, so "&Copy\tCtrl+C" becomes "&Copy" and the
    // comparison covers labels only.
    for (const QAction* action : menu->actions())
        if (!action->isSeparator()) texts << action->text().section(QLatin1Char('\t'), 0, 0);
    return texts;
}

const Labels kEnglish{QStringLiteral("Cancel"), QStringLiteral("Close")};
const Labels kSimplified{QStringLiteral("取消"), QStringLiteral("关闭")};
const Labels kTraditional{QStringLiteral("取消"), QStringLiteral("關閉")};

// Uses EXPECT, so both labels are compared and the test goes on after a mismatch; where names the
// step that failed.
void expectLabels(const Labels& seen, const Labels& expected, const char* where) {
    EXPECT_EQ(seen.cancel, expected.cancel) << where;
    EXPECT_EQ(seen.close, expected.close) << where;
}

QString translationsFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool installed(Language language) {
    return QFile::exists(
        QDir(translationsFolder()).filePath(QtTranslations::translationName(language) + ".qm"));
}

// Qt tells the windows of a new translation through posted events; the event loop would deliver
// them before the user sees anything.
bool chooseAndDeliver(QtTranslations& texts, Language language) {
    const bool chosen = texts.choose(language);
    // A null receiver means every object's queue, but only LanguageChange events are delivered;
    // other posted events stay queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    return chosen;
}

class QtTexts : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!installed(Language::Simplified) || !installed(Language::Traditional))
            GTEST_SKIP() << "qtbase's Chinese translations are not installed in "
                         << translationsFolder().toStdString()
                         << " (package qt6-translations-l10n)";
        ASSERT_EQ(qtCancel(), "Cancel") << "a translator of an earlier test was left installed";
    }
    // The test body's own objects are gone by now, so this checks that destroying a QtTranslations
    // also takes its translator out.
    void TearDown() override { EXPECT_EQ(qtCancel(), "Cancel") << "the translator outlived us"; }
};

TEST_F(QtTexts, EachLanguageLabelsQtsOwnButtonsAndMenus) {
    // Taken before any language is chosen, as the English reference for each case below.
    const QStringList englishMenu = lineEditMenuTexts();
    ASSERT_TRUE(englishMenu.contains("&Copy")) << englishMenu.join(", ").toStdString();
    const struct {
        Language language;
        Labels labels;
    } cases[] = {{Language::Simplified, kSimplified},
                 {Language::Traditional, kTraditional},
                 {Language::English, kEnglish},
                 {Language::Unchosen, kSimplified}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        // A new object for each case, so no case starts from the language of the one before.
        QtTranslations texts;
        EXPECT_TRUE(texts.choose(c.language));
        EXPECT_EQ(qtCancel(), c.labels.cancel);
        expectLabels(freshButtonBoxLabels(), c.labels, "button box");
        const QStringList menu = lineEditMenuTexts();
        ASSERT_EQ(menu.size(), englishMenu.size());
        // Whole lists are compared, so one translated entry is enough to make them differ. For
        // English every entry must match the reference.
        EXPECT_EQ(menu == englishMenu, c.language == Language::English)
            << menu.join(", ").toStdString();
    }
}

TEST_F(QtTexts, ALaterChoiceReplacesTheTranslationAndRelabelsShownButtons) {
    QtTranslations texts;
    ASSERT_TRUE(chooseAndDeliver(texts, Language::Simplified));
    // This one box lives through all the later choices, so its labels can change only through the
    // delivered events.
    const QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Close);
    expectLabels(buttonBoxLabels(box), kSimplified, "Simplified");
    ASSERT_TRUE(chooseAndDeliver(texts, Language::Traditional));
    expectLabels(buttonBoxLabels(box), kTraditional, "Simplified, then Traditional");
    // Choosing the current language again must still report success and keep its labels.
    ASSERT_TRUE(chooseAndDeliver(texts, Language::Traditional));
    expectLabels(buttonBoxLabels(box), kTraditional, "Traditional again");
    ASSERT_TRUE(chooseAndDeliver(texts, Language::English));
    expectLabels(buttonBoxLabels(box), kEnglish, "then English");
    ASSERT_TRUE(chooseAndDeliver(texts, Language::Simplified));
    expectLabels(buttonBoxLabels(box), kSimplified, "and Simplified once more");
}

TEST_F(QtTexts, AMissingTranslationLeavesQtsTextsEnglish) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The folder is never created, so no translation can be found in it. English still
        // succeeds below because its texts need no file.
        QtTranslations texts(dir.filePath("missing"), nullptr);
        EXPECT_FALSE(texts.choose(Language::Simplified));
        expectLabels(freshButtonBoxLabels(), kEnglish, "no folder");
        EXPECT_TRUE(texts.choose(Language::English));
    }
    // Only Simplified is there: choosing Traditional must not leave Simplified behind.
    const QString simplified = QtTranslations::translationName(Language::Simplified) + ".qm";
    ASSERT_TRUE(
        QFile::copy(QDir(translationsFolder()).filePath(simplified), dir.filePath(simplified)));
    QtTranslations texts(dir.path(), nullptr);
    ASSERT_TRUE(texts.choose(Language::Simplified));
    expectLabels(freshButtonBoxLabels(), kSimplified, "Simplified found");
    // The failed choice must do two things: return false and drop the Simplified translation that
    // was active until now.
    EXPECT_FALSE(texts.choose(Language::Traditional));
    expectLabels(freshButtonBoxLabels(), kEnglish, "Traditional missing");
}

TEST_F(QtTexts, AnUnreadableTranslationLeavesQtsTextsEnglish) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile broken(dir.filePath(QtTranslations::translationName(Language::Simplified) + ".qm"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a translation");
    // Closing writes the buffered bytes out before choose() reads the file. The file exists under
    // the expected name, so only its content can make the choice fail.
    broken.close();
    QtTranslations texts(dir.path(), nullptr);
    EXPECT_FALSE(texts.choose(Language::Simplified));
    expectLabels(freshButtonBoxLabels(), kEnglish, "broken file");
}

TEST_F(QtTexts, TheWiredWindowFollowsTheLoginDialogsLanguageBox) {
    SettingsSandbox box;
    box.session.context.ui.language = Language::Traditional;  // restored before the window
    ScriptedIcmp icmp;
    // Declared after box and icmp, so the window is destroyed before the objects it is wired to.
    MainWindow frm{box.session};
    wireSubsystems(frm, {icmp, nullptr, &box.hotkeyGrab});
    EXPECT_EQ(freshButtonBoxLabels().close, kTraditional.close) << "the restored language";
    LoginDialog dialog(box.session.context, &frm);
    // The box lists Simplified, English, Traditional.
    const struct {
        int index;
        Labels labels;
    } choices[] = {{1, kEnglish}, {0, kSimplified}, {2, kTraditional}};
    // Starting from Traditional, the order 1, 0, 2 gives English, Simplified, Traditional. Each
    // step expects a different "Close" from the one before, so a choice that had no effect would
    // show.
    for (const auto& choice : choices) {
        dialog.languageCombo->setCurrentIndex(choice.index);
        // Called directly, so the check does not depend on which combo box signal a change made in
        // code emits.
        dialog.languageChanged();
        expectLabels(freshButtonBoxLabels(), choice.labels, "after the box");
    }
}

}  // namespace
}  // namespace vemo::test
