// Every window from the keyboard and through a screen reader: Tab goes through the controls on
// view in reading order, and only through them, back to where it started; every stop has an
// accessible name in the language chosen; the login dialog starts where typing is wanted.
#include "app/accessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <vector>

#include "account/login_dialog.h"
#include "account/update_prompt.h"
#include "app/client_session.h"
#include "app/first_login_dialog.h"
#include "app/main_window.h"
#include "app/wiring.h"
#include "core/localization.h"
#include "support/echo_scripted_icmp.h"
#include "support/main_window_fixture.h"

namespace vemo {
namespace {

using test::ShellSandbox;

QString accessibleName(QWidget* w) {
    // The interface belongs to Qt and isn't deleted here. A widget without one gets an empty name,
    // which expectStops reports as a failure.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

void pressTab(QWidget* target) {
    // sendEvent delivers the key before it returns, so the caller can read the new focus at once.
    // The event goes straight to the widget, whether or not the window is the active one.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(target, &tab);
}

// The controls Tab stops at, from the window's focus on (where a window without one puts it at
// the first Tab), until it comes back there (or stops moving, or runs past any window's number
// of controls).
QList<QWidget*> tabStops(QWidget& window) {
    // Bounds a round that never meets its start again, such as A, B, C, B, C. The longest list
    // expected below has 20 stops.
    constexpr int kMostStops = 64;
    QList<QWidget*> stops;
    if (!window.focusWidget()) pressTab(&window);
    QWidget* first = window.focusWidget();
    // With stops A, B and C, Tab from C leads back to A and the loop breaks before A is added
    // twice. A control that keeps the focus ends it too, and a window in which nothing takes the
    // focus gives an empty list.
    for (QWidget* at = first; at && stops.size() < kMostStops;) {
        stops.append(at);
        pressTab(at);
        QWidget* next = window.focusWidget();
        if (next == first || next == at) break;
        at = next;
    }
    return stops;
}

// A stop of a window's Tab order and the name a screen reader gives it: the text of the caption
// namedBy, or a name of its own (en, zh); neither: any name but an empty one.
struct Stop {
    const char* control;
    // When both are given the caption wins, and en and zh aren't looked at.
    const char* namedBy = nullptr;
    const char16_t* en = nullptr;
    const char16_t* zh = nullptr;
};

void expectStops(QWidget& window, const std::vector<Stop>& expected, Language language) {
    const QList<QWidget*> stops = tabStops(window);
    QStringList visited;
    for (QWidget* stop : stops) visited.append(stop->objectName());
    QStringList wanted;
    for (const Stop& stop : expected) wanted.append(QString::fromLatin1(stop.control));
    // Joined into one line each, so that a failure prints both orders in full.
    EXPECT_EQ(visited.join(' ').toStdString(), wanted.join(' ').toStdString());
    for (QWidget* stop : stops) {
        SCOPED_TRACE(stop->objectName().toStdString());
        EXPECT_TRUE(stop->isVisible());
        // isVisible is also true for a control placed outside the window's area, so its rectangle
        // is mapped to window coordinates and has to overlap the window at least in part.
        const QRect inWindow(stop->mapTo(&window, QPoint(0, 0)), stop->size());
        EXPECT_TRUE(window.rect().intersects(inWindow)) << "out of sight";
        EXPECT_FALSE(accessibleName(stop).isEmpty());
        // A combo box is named by its value: a caption (or its group) must say what it is for.
        if (qobject_cast<QComboBox*>(stop)) {
            EXPECT_FALSE(QAccessible::queryAccessibleInterface(stop)
                             ->relations(QAccessible::Label)
                             .isEmpty())
                << "nothing labels the combo box";
        }
    }
    for (const Stop& stop : expected) {
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(stop.control));
        // A control that is missing has already failed the comparison of the orders, so it is
        // passed over here; a stop listed with neither caption nor text had its name checked for
        // being non-empty above.
        if (!control || (!stop.namedBy && !stop.en)) continue;
        SCOPED_TRACE(stop.control);
        if (stop.namedBy) {
            auto* caption = window.findChild<QLabel*>(QString::fromLatin1(stop.namedBy));
            // ASSERT returns from this function only, leaving the remaining stops unchecked while
            // the caller goes on.
            ASSERT_NE(caption, nullptr);
            EXPECT_EQ(accessibleName(control), caption->text());
        } else {
            EXPECT_EQ(accessibleName(control),
                      localized(language, QString::fromUtf16(stop.en), QString::fromUtf16(stop.zh)))
                << "in the language chosen";
        }
    }
}

// Runs check on the modal dialog open() shows, then closes it.
void whileModal(const std::function<void()>& open, const std::function<void(QWidget&)>& check) {
    bool checked = false;
    // Queued before open(), which blocks in the dialog's own event loop; the timer fires inside
    // that loop. reject() then ends the loop and lets open() return.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        checked = true;
        check(*dialog);
        if (auto* modal = qobject_cast<QDialog*>(dialog)) modal->reject();
    });
    open();
    EXPECT_TRUE(checked) << "no dialog was shown";
}

// A window as the client builds it, in a language.
struct Shell {
    explicit Shell(Language language) {
        // The members, frm included, are built before this body runs: the window exists already
        // when the language is set, and the wiring follows with the language in place.
        sandbox.context.ui.language = language;
        sandbox.context.ui.title = titleForLanguage(language);
        wireSubsystems(frm, {icmp});
        // Replaces the hook with one that does nothing, so a window that asks to end the client
        // doesn't end the test program.
        frm.hooks.terminate = [](int) {};
    }
    ShellSandbox sandbox;
    MainWindow frm{sandbox.session};
    test::ScriptedIcmp icmp;
};

struct WindowCase {
    const char* what;
    // Has to call check while the window is on view and close it, if it is a dialog, before
    // returning. What a case needs comes in through the Shell.
    std::function<void(Shell&, const std::function<void(QWidget&)>&)> open;
    std::vector<Stop> stops;
};

const std::vector<WindowCase>& windowCases() {
    // Built once and shared by the rounds in all languages, so the lambdas capture nothing and
    // keep no state between calls.
    static const std::vector<WindowCase> cases = {
        {"login dialog shown first",
         [](Shell& shell, const std::function<void(QWidget&)>& check) {
             LoginDialog login(shell.sandbox.context, nullptr);
             // Language counts from 1 and the combo box from 0: English is 2 and stands at index
             // 1. languageChanged is then called directly, so the dialog takes up the language
             // even where the index was already the right one.
             login.languageCombo->setCurrentIndex(
                 static_cast<int>(shell.sandbox.context.ui.language) - 1);
             login.languageChanged();
             shell.frm.hooks.setupLoginDialog(login);
             showLoginDialogFirst(login);
             // Shown without exec(), so nothing blocks and check can be called directly; the other
             // dialogs go through whileModal.
             check(login);
             login.reject();
         },
         {{"edt_user", "sLabel1"},
          {"edt_pass", "sLabel2"},
          {"chkpass"},
          {"lang"},
          {"btn_login"},
          {"btn_exit"},
          {"sButton1"},
          {"sButton2"}}},
        {"registration",
         [](Shell& shell, const std::function<void(QWidget&)>& check) {
             whileModal(shell.frm.hooks.showRegisterDialog, check);
         },
         {{"UserID", "sLabel1"},
          {"Upassword", "sLabel2"},
          {"Upassword2", "sLabel3"},
          {"User_True", "sLabel4"},
          {"User_Mobile", "sLabel5"},
          {"Email_Address", "sLabel6"},
          {"User_QQ", "sLabel7"},
          {"User_Address", "sLabel8"},
          {"sButton1"},
          {"sButton2"}}},
        {"password change",
         [](Shell& shell, const std::function<void(QWidget&)>& check) {
             whileModal(shell.frm.hooks.showPasswordDialog, check);
         },
         {{"UserID", "sLabel1"},
          {"Upassword", "sLabel2"},
          {"Upassword1", "sLabel3"},
          {"Upassword2", "sLabel4"},
          {"sButton1"},
          {"sButton2"}}},
        {"update prompt",
         [](Shell& shell, const std::function<void(QWidget&)>& check) {
             UpdatePrompt prompt(shell.sandbox.context, QStringLiteral("http://example.test/"));
             whileModal([&prompt] { prompt.exec(); }, check);
         },
         {{"sButton1"}, {"sButton2"}}},
        {"settings",
         [](Shell& shell, const std::function<void(QWidget&)>& check) {
             // The stops follow the place on view, not the number in the name: sRadioButton7 comes
             // between 3 and 4.
             whileModal(shell.frm.hooks.showSettingsDialog, check);
         },
         {{"redialcheck"},
          {"redialtime", "sLabel3"},
          {"stoplocalcheck"},
          {"taskmincheck"},
          {"sRadioButton1"},
          {"sRadioButton2"},
          {"sRadioButton3"},
          {"sRadioButton7"},
          {"sRadioButton4"},
          {"sRadioButton5"},
          {"sRadioButton6"},
          {"dnsiptxt", nullptr, u"Custom DNS servers", u"手工设置的DNS服务器"},
          {"sButton1"},
          {"sButton2"}}},
        {"settings where the service offers line changes",
         [](Shell& shell, const std::function<void(QWidget&)>& check) {
             // Set before the dialog opens. It brings in six controls ahead of the 14 of the case
             // above, which makes 20 stops.
             shell.sandbox.session.account.lineChangeOffered = true;
             whileModal(shell.frm.hooks.showSettingsDialog, check);
         },
         {{"shortcutkeycheck"},   {"shortcutname"},
          {"shortcutdelcheck"},   {"aclcheck"},
          {"acltime", "sLabel1"}, {"acldelcheck"},
          {"redialcheck"},        {"redialtime", "sLabel3"},
          {"stoplocalcheck"},     {"taskmincheck"},
          {"sRadioButton1"},      {"sRadioButton2"},
          {"sRadioButton3"},      {"sRadioButton7"},
          {"sRadioButton4"},      {"sRadioButton5"},
          {"sRadioButton6"},      {"dnsiptxt"},
          {"sButton1"},           {"sButton2"}}},
        {"main window",
         [](Shell& shell, const std::function<void(QWidget&)>& check) {
             shell.frm.show();
             // tabStops starts from the focus it finds, so the start is fixed here to make the
             // round begin with the first stop listed.
             shell.frm.areaCombo->setFocus();
             check(shell.frm);
         },
         {{"AreaTxt2"},
          {"btn_speed"},
          {"IPAddrTxt"},
          {"cesu"},
          {"rb_pptp"},
          {"rb_lp2p"},
          {"sCheckBox1"},
          {"btn_conn"},
          {"linenametxt", nullptr, u"Line name search", u"线路名称搜索"},
          {"linenamesearch"},
          {"vt1", nullptr, u"Lines", u"线路列表"}}},
    };
    return cases;
}

TEST(Accessibility, TabVisitsTheControlsOnViewInReadingOrderAndEachHasAName) {
    for (const Language language :
         {Language::Simplified, Language::English, Language::Traditional}) {
        for (const WindowCase& c : windowCases()) {
            SCOPED_TRACE(QStringLiteral("%1 in language %2")
                             .arg(QString::fromLatin1(c.what))
                             .arg(static_cast<int>(language))
                             .toStdString());
            // New for each case, so that neither the language nor lineChangeOffered carries over
            // from one to the next.
            Shell shell(language);
            c.open(shell, [&](QWidget& window) { expectStops(window, c.stops, language); });
        }
    }
}

// The login dialog opens where typing is wanted: the user field, or the password field when a
// user is remembered; user and password are told apart by their names.
TEST(Accessibility, LoginDialogStartsAtTheUserOrTheRememberedUsersPassword) {
    for (const bool remembered : {false, true}) {
        SCOPED_TRACE(remembered ? "remembered user" : "no remembered user");
        Shell shell(Language::English);
        // The remembered user consists of a savepassword value of 1 and a stored user name, both
        // written before the dialog is built and set up.
        if (remembered) {
            const QString key = QStringLiteral("Software\\vemosoftclient");
            auto& registry = *shell.sandbox.registry;
            registry.openKey(platform::RegRoot::CurrentUser, key, true);
            registry.writeValue(platform::RegRoot::CurrentUser, key, QStringLiteral("savepassword"),
                                platform::RegValue::number(1));
            shell.sandbox.writeUser(QStringLiteral("username"), QStringLiteral("demo"));
        }
        LoginDialog login(shell.sandbox.context, nullptr);
        shell.frm.hooks.setupLoginDialog(login);
        showLoginDialogFirst(login);
        ASSERT_NE(login.focusWidget(), nullptr);
        EXPECT_EQ(login.focusWidget(), remembered ? login.passwordEdit : login.userEdit);
        EXPECT_NE(accessibleName(login.userEdit), accessibleName(login.passwordEdit));
        login.reject();
    }
}

// A language the login dialog chooses renames the window's controls that no caption names.
TEST(Accessibility, WindowNamesFollowTheLanguageTheLoginDialogChooses) {
    Shell shell(Language::Simplified);
    EXPECT_EQ(accessibleName(shell.frm.lineNameEdit), QStringLiteral("线路名称搜索"));
    LoginDialog login(shell.sandbox.context, &shell.frm);
    login.languageCombo->setCurrentIndex(1);
    // The test doesn't tell the window of the change; the dialog, whose parent it is, has to bring
    // it about.
    login.languageChanged();
    EXPECT_EQ(accessibleName(shell.frm.lineNameEdit), QStringLiteral("Line name search"));
    EXPECT_EQ(accessibleName(shell.frm.lineTree), QStringLiteral("Lines"));
    EXPECT_EQ(accessibleName(login.userEdit), QStringLiteral("UserName:"));
}

}  // namespace
}  // namespace vemo
