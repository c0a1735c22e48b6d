/*
 * Checks that every caption in its tables, the window titles and the message texts follow the
 * chosen language, and that a saved choice is restored at login. A sandbox supplies the session,
 * registry, prompts and clock; the tests set the dialog's language combo, call the dialog's
 * handler and read the texts back from the live controls. The choice is kept in the shared ui
 * state, so a window built later shows it too. Traditional texts are expected as conversions of a
 * Simplified source. Combo indexes start at 0 and language ids at 1, with id 0 for no choice made.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTreeView>

#include "account/login_dialog.h"
#include "app/client_session.h"
#include "app/main_window.h"
#include "app/window_commands.h"
#include "core/localization.h"
#include "platform/chinese/chinese.h"
#include "support/main_window_fixture.h"

namespace vemo {
namespace {

using test::ShellSandbox;

// One expected caption. The control is looked up by its object name, and the column is -1 unless
// the text is a header section of a tree view.
struct Caption {
    const char* control;
    int column;
    QString en;
    QString zh;
    QString tradSource;  // converted for Traditional; empty: zh
};

// Id 2 gives English, 3 the converted text and the rest Simplified. For btn_conn, id 3 converts 启
// 动 while id 1 shows 连 接; a row without its own source converts its Simplified text.
QString expected(const Caption& c, int languageId) {
    if (languageId == 2) return c.en;
    if (languageId == 3) return platform::simpToTrad(c.tradSource.isEmpty() ? c.zh : c.tradSource);
    return c.zh;
}

// Finds the control below root and reads the text property that fits its kind. A missing or
// unknown control yields a marker string, so the comparison fails with a readable message instead
// of a crash.
QString shownCaption(QObject* root, const Caption& c) {
    QObject* control = nullptr;
    for (QObject* candidate : root->findChildren<QObject*>(QString::fromLatin1(c.control))) {
        auto* widget = qobject_cast<QWidget*>(candidate);
        // The search also reaches other top-level windows owned by root, and the two windows share
        // object names such as sLabel2, so widgets of another window are passed over. Menus are
        // top-level windows themselves and must be let through. Actions are not widgets, so this
        // test does not concern them.
        if (widget && widget->window() != root && !qobject_cast<QMenu*>(widget->window())) continue;
        control = candidate;
        break;
    }
    if (!control) return QStringLiteral("<no control>");
    if (c.column >= 0) {
        // A row with a column must name a tree view that has a model, as neither is checked here.
        auto* view = qobject_cast<QTreeView*>(control);
        return view->model()->headerData(c.column, Qt::Horizontal).toString();
    }
    if (auto* menu = qobject_cast<QMenu*>(control)) return menu->title();
    if (auto* action = qobject_cast<QAction*>(control)) return action->text();
    if (auto* group = qobject_cast<QGroupBox*>(control)) return group->title();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    // Push buttons, radio buttons and check boxes are all covered by this base class.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
    return QStringLiteral("<unknown kind>");
}

// Captions of the login dialog. Label3 is the one row with its own Traditional source: that
// language shows the bare product title without the welcome words.
const Caption kLogin[] = {
    {"sLabel1", -1, "UserName:", "用户名:", {}},
    {"sLabel2", -1, "Password:", "密  码:", {}},
    {"sLabel3", -1, "Language:", "语  言:", {}},
    {"chkpass", -1, "save pass", "记住密码", {}},
    {"sButton1", -1, "Register", "帐户注册", {}},
    {"sButton2", -1, "Top Up", "帐户充值", {}},
    {"sButton3", -1, "Service QQ", "客服QQ", {}},
    {"sButton4", -1, "Service Ali", "连接旺旺", {}},
    {"btn_login", -1, "Login", "登  录", {}},
    {"btn_exit", -1, "Cancel", "关  闭", {}},
    {"Label3", -1, "Welcome to use Vemo IP Client v8.1", "欢迎使用塔沃加速器 v8.1",
     "塔沃加速器 v8.1"},
    {"sGroupBox1", -1, "Login", "登录", {}},
};

// Captions of the main window in its unconnected state. The vt1 rows are the four header columns
// of the line tree, and btn_conn is the one row whose Traditional text has a source of its own.
// Some texts stand under two names, such as O1 and N14, because each control is relabelled
// separately.
const Caption kMain[] = {
    {"sLabel2", -1, "Area:", "地区:", {}},
    {"sLabel3", -1, "Line:", "线路:", {}},
    {"sLabel4", -1, "Protocol:", "协议:", {}},
    {"sCheckBox1", -1, "128bit Encryption", "增强加密", {}},
    {"sLabel5", -1, "Mode:", "模式:", {}},
    {"routetype", -1, "global", "全局加速", {}},
    {"btn_speed", -1, "Bat Speed", "批量测速", {}},
    {"cesu", -1, "Speed test", "单个测速", {}},
    {"statuslabel", -1, "Disconnected", "未连接", {}},
    {"protocollabel", -1, "protocol: PPTP", "协议: PPTP", {}},
    {"vt1", 0, "Line name", "线路名称", {}},
    {"vt1", 1, "Delay(ms)", "延时(ms)", {}},
    {"vt1", 2, "Online rate", "在线率", {}},
    {"vt1", 3, "L2TP", "L2TP", {}},
    {"N2", -1, "User Management", "用户管理", {}},
    {"N11", -1, "Register", "用户注册", {}},
    {"N3", -1, "Top Up", "用户充值", {}},
    {"N4", -1, "Update Password", "修改密码", {}},
    {"H1", -1, "FAQ", "常见问题", {}},
    {"V1", -1, "Tutorial", "使用教程", {}},
    {"A1", -1, "FAQ", "常见问题", {}},
    {"N12", -1, "Readme", "用户须知", {}},
    {"N13", -1, "News", "新闻公告", {}},
    {"N1", -1, "About", "关于", {}},
    {"O1", -1, "Refresh line", "刷新线路", {}},
    {"N14", -1, "Refresh line", "刷新线路", {}},
    {"connectfastest", -1, "Connect fastest line", "连接最快线路", {}},
    {"N15", -1, "Advanced settings", "高级设置", {}},
    {"N16", -1, "Advanced settings", "高级设置", {}},
    {"N17", -1, "Speed test", "单个测速", {}},
    {"N18", -1, "Connect", "启动连接", {}},
    {"lineconnectfastest", -1, "Connect fastest line", "连接最快线路", {}},
    {"N19", -1, "copy line name", "复制线路名称", {}},
    {"N9", -1, "Show Main Window", "显示主界面", {}},
    {"N7", -1, "Exit", "退出", {}},
    {"N8", -1, "About", "关于", {}},
    {"btn_conn", -1, "Connect", "连 接", "启 动"},
    {"btn_disconn", -1, "Disconnect", "断 开", {}},
    {"linenamesearch", -1, "Search", "搜索", {}},
};

class LanguageChoice : public ::testing::TestWithParam<int> {
  protected:
    // Built anew for each parameter, so no language choice carries over from one run to the next.
    ShellSandbox sandbox;
};

// Combo index 0, 1, 2 -> Simplified, English, Traditional for both windows and the titles.
TEST_P(LanguageChoice, RelabelsBothWindowsAndTheTitle) {
    const int index = GetParam();
    // The language ids run one ahead of the combo: index 0 is id 1 (Simplified), 1 is id 2
    // (English) and 2 is id 3 (Traditional).
    const int languageId = index + 1;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    // Declared after the window it is given, so the dialog is destroyed first.
    LoginDialog dialog(sandbox.context, &frm);
    dialog.languageCombo->setCurrentIndex(index);
    // Called directly, because a combo set to the index it already has emits no change signal,
    // which would leave index 0 without effect.
    dialog.languageChanged();

    EXPECT_EQ(sandbox.context.ui.language, static_cast<Language>(languageId));
    // The expected title is worked out once and must appear in three places: the shared ui state,
    // the dialog and the main window.
    const QString title = languageId == 2 ? QStringLiteral("Vemo IP Client v8.1")
                          : languageId == 3
                              ? platform::simpToTrad(QStringLiteral("塔沃加速器 v8.1"))
                              : QStringLiteral("塔沃加速器 v8.1");
    EXPECT_EQ(sandbox.context.ui.title, title);
    EXPECT_EQ(dialog.windowTitle(), title);
    EXPECT_EQ(frm.windowTitle(), title);
    for (const Caption& c : kLogin)
        EXPECT_EQ(shownCaption(&dialog, c), expected(c, languageId)) << "login " << c.control;
    for (const Caption& c : kMain)
        EXPECT_EQ(shownCaption(&frm, c), expected(c, languageId))
            << "main " << c.control << " column " << c.column;
    // The menu commands take their captions from the command table.
    for (const WindowCommand& command : windowCommands())
        EXPECT_EQ(frm.action(command.id)->text(),
                  commandCaption(command, static_cast<Language>(languageId)))
            << "command " << command.objectName;
}

// The values are combo indexes, not language ids.
INSTANTIATE_TEST_SUITE_P(ThreeLanguages, LanguageChoice, ::testing::Values(0, 1, 2));

TEST(LanguageExceptions, TraditionalUsesItsOwnSourcesForConnectAndWelcome) {
    ShellSandbox sandbox;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    LoginDialog dialog(sandbox.context, &frm);
    dialog.languageCombo->setCurrentIndex(2);
    dialog.languageChanged();
    EXPECT_EQ(frm.connectButton->text(), platform::simpToTrad(QStringLiteral("启 动")));
    // Shows that the two sources still differ after conversion, so the check above cannot pass
    // with the ordinary caption.
    EXPECT_NE(frm.connectButton->text(), platform::simpToTrad(QStringLiteral("连 接")));
    EXPECT_EQ(dialog.welcomeLabel->text(), platform::simpToTrad(QStringLiteral("塔沃加速器 v8.1")));
}

TEST(LanguageExceptions, UntouchedCaptionsAndTooltipsStayDesigned) {
    ShellSandbox sandbox;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    // Taken before the language changes, to be compared with the tooltip afterwards.
    const QString pptpHint = frm.pptpRadio->toolTip();
    LoginDialog dialog(sandbox.context, &frm);
    dialog.languageCombo->setCurrentIndex(1);
    dialog.languageChanged();
    // The tray entries keep their Chinese text even in English, unlike the Connect and Disconnect
    // buttons.
    EXPECT_EQ(frm.trayConnectAction->text(), QStringLiteral("连接"));
    EXPECT_EQ(frm.trayDisconnectAction->text(), QStringLiteral("断开"));
    EXPECT_EQ(frm.pptpRadio->toolTip(), pptpHint);
    // Two empty tooltips would also compare equal, so the hint must have a text for the check
    // above to mean anything.
    EXPECT_FALSE(pptpHint.isEmpty());
}

TEST(LanguageExceptions, MainWindowCreatedAfterTheChoiceShowsItsLanguage) {
    ShellSandbox sandbox;
    {
        // The dialog is gone before the window exists; only the language stored in the sandbox's
        // ui state carries the choice over.
        LoginDialog dialog(sandbox.context, nullptr);
        dialog.languageCombo->setCurrentIndex(1);
        dialog.languageChanged();
    }
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Vemo IP Client v8.1"));
    EXPECT_EQ(frm.connectButton->text(), QStringLiteral("Connect"));
    EXPECT_EQ(frm.accountMenu->title(), QStringLiteral("User Management"));
    EXPECT_EQ(frm.lineTree->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Delay(ms)"));
}

TEST(LanguageExceptions, ComboWithoutSelectionChangesNothing) {
    ShellSandbox sandbox;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    LoginDialog dialog(sandbox.context, &frm);
    // Index -1 means no entry is selected, and the handler must then leave the language and both
    // windows alone.
    dialog.languageCombo->setCurrentIndex(-1);
    dialog.languageChanged();
    EXPECT_EQ(sandbox.context.ui.language, Language::Unchosen);
    // The designed texts differ slightly from the Simplified captions: a full-width colon here
    // against a plain one, and 登  陆 against 登  录 on the button. An unwanted relabelling to
    // Simplified would therefore show.
    EXPECT_EQ(frm.areaCaption->text(), QStringLiteral("地区："));
    EXPECT_EQ(dialog.loginButton->text(), QStringLiteral("登  陆"));
}

TEST(LanguageExceptions, ColumnCaptionsReachAModelInstalledLater) {
    ShellSandbox sandbox;
    // Set before the window is built, with no dialog involved, so the window starts out in
    // English.
    sandbox.context.ui.language = Language::English;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    auto* model = new QStandardItemModel(0, 4, &frm);
    // The new model brings its own header texts and replaces the one already captioned, so the
    // captions have to be applied again after this call, not before it.
    frm.lineTree->setModel(model);
    applyColumnCaptions(frm.lineTree);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Line name"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Online rate"));
}

TEST(LocalizedText, FollowsTheLanguageAtTheMomentOfShowing) {
    ShellSandbox sandbox;
    const QString en = QStringLiteral("Network is connected");
    const QString zh = QStringLiteral("网络已连接");
    // Ids 0 and 7 stand for no choice and for a value outside the three languages; both fall back
    // to Simplified with an empty suffix.
    const struct {
        int languageId;
        QString text;
        QString suffix;
    } cases[] = {
        {0, zh, ""}, {1, zh, ""}, {2, en, "_en"}, {3, platform::simpToTrad(zh), "_tw"}, {7, zh, ""},
    };
    for (const auto& c : cases) {
        // The same two strings are passed each time, and only the stored language changes between
        // calls, so the result must be picked at the moment of the call.
        sandbox.context.ui.language = static_cast<Language>(c.languageId);
        EXPECT_EQ(sandbox.context.ui.text(en, zh), c.text) << c.languageId;
        EXPECT_EQ(scriptSuffix(sandbox.context.ui.language), c.suffix) << c.languageId;
    }
    // The conversion does alter this text, so the Traditional case really differs from the
    // Simplified ones.
    EXPECT_NE(platform::simpToTrad(zh), zh);
}

TEST(LocalizedText, CompositeConvertsThePrefixAndKeepsTheLineName) {
    ShellSandbox sandbox;
    sandbox.context.ui.language = Language::Traditional;
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    const QString name = QStringLiteral("广东电信线路1");
    frm.lineCombo->addItem(name);
    frm.show();
    // The label is read only after the sandbox clock has moved on, since it is filled in some time
    // after the window is shown.
    sandbox.clock.advance(1000);
    EXPECT_EQ(frm.lineLabel->text(), platform::simpToTrad(QStringLiteral("当前节点：")) + name);
    // Converting would change this name, which proves that the label above holds it unconverted.
    EXPECT_NE(platform::simpToTrad(name), name);
}

// ---- restoring the saved language ------------------------------------------------------------

struct SavedLanguage {
    const char* stored;  // nullptr: value missing
    // -1 when the stored number matches no entry and the combo is left without a selection.
    int comboIndex;
    // 0 when no language was applied.
    int languageId;
    QString loginButton;
    QString mainConnect;
};

// GoogleTest finds this by argument-dependent lookup and prints the stored value for a parameter
// instead of its raw bytes. It has to stay in the same namespace as the struct.
void PrintTo(const SavedLanguage& c, std::ostream* os) {
    *os << "savelang=" << (c.stored ? c.stored : "<missing>");
}

class SavedLanguageRestore : public ::testing::TestWithParam<SavedLanguage> {
  protected:
    ShellSandbox sandbox;
};

TEST_P(SavedLanguageRestore, SetsTheComboAndAppliesOnlyValidChoices) {
    const SavedLanguage& c = GetParam();
    // A null entry writes nothing, which is how the missing value is tested apart from an empty
    // one.
    if (c.stored) sandbox.writeUser(QStringLiteral("savelang"), QString::fromUtf8(c.stored));
    ClientSession& session = sandbox.session;
    MainWindow frm{session};
    LoginDialog dialog(sandbox.context, &frm);
    bool storedLoginRestored = false;
    // Stands in for the login restore and records that restoreChoices() ran it, whatever the saved
    // language is.
    dialog.restoreStoredLogin = [&](LoginDialog&) { storedLoginRestored = true; };
    dialog.restoreChoices();

    EXPECT_TRUE(storedLoginRestored);
    EXPECT_EQ(dialog.languageCombo->currentIndex(), c.comboIndex);
    EXPECT_EQ(sandbox.context.ui.language, static_cast<Language>(c.languageId));
    EXPECT_EQ(dialog.loginButton->text(), c.loginButton);
    EXPECT_EQ(frm.connectButton->text(), c.mainConnect);
}

// The saved number is a combo index: "1" selects entry 1 and applies id 2, English. A missing,
// empty or non-numeric value leaves the combo at 0 and applies nothing, while "3" and "-1" are
// numbers without an entry, so they clear the selection and apply nothing either. "0" does apply
// Simplified, which shows in the login button changing from 登  陆 to 登  录.
INSTANTIATE_TEST_SUITE_P(
    Values, SavedLanguageRestore,
    ::testing::Values(
        SavedLanguage{nullptr, 0, 0, QStringLiteral("登  陆"), QStringLiteral("连 接")},
        SavedLanguage{"", 0, 0, QStringLiteral("登  陆"), QStringLiteral("连 接")},
        SavedLanguage{"0", 0, 1, QStringLiteral("登  录"), QStringLiteral("连 接")},
        SavedLanguage{"1", 1, 2, QStringLiteral("Login"), QStringLiteral("Connect")},
        SavedLanguage{"2", 2, 3, platform::simpToTrad(QStringLiteral("登  录")),
                      platform::simpToTrad(QStringLiteral("启 动"))},
        SavedLanguage{"english", 0, 0, QStringLiteral("登  陆"), QStringLiteral("连 接")},
        SavedLanguage{"3", -1, 0, QStringLiteral("登  陆"), QStringLiteral("连 接")},
        SavedLanguage{"-1", -1, 0, QStringLiteral("登  陆"), QStringLiteral("连 接")}));

TEST(SavedLanguageRestoreGuard, AFailingStoredLoginSkipsTheLanguage) {
    ShellSandbox sandbox;
    // A valid choice that would give English, so an unchanged language can only mean that the
    // restore stopped early.
    sandbox.writeUser(QStringLiteral("savelang"), QStringLiteral("1"));
    LoginDialog dialog(sandbox.context, nullptr);
    // The stored login is restored before the language, so a throw here skips the language step.
    // The exception must end inside restoreChoices(), or it would fail the test.
    dialog.restoreStoredLogin = [](LoginDialog&) { throw std::runtime_error("no keyring"); };
    dialog.restoreChoices();
    EXPECT_EQ(sandbox.context.ui.language, Language::Unchosen);
    EXPECT_EQ(dialog.languageCombo->currentIndex(), 0);
}

TEST(SavedLanguageRestoreGuard, ADwordValueIsIgnored) {
    ShellSandbox sandbox;
    // The last argument creates the key, so that the value has somewhere to go.
    sandbox.registry->openKey(platform::RegRoot::CurrentUser,
                              QStringLiteral("Software\\vemosoftclient"), true);
    // The value 1 would select English if it were stored as text; as a number it must count as no
    // saved language.
    sandbox.registry->writeValue(platform::RegRoot::CurrentUser,
                                 QStringLiteral("Software\\vemosoftclient"),
                                 QStringLiteral("savelang"), platform::RegValue::number(1));
    LoginDialog dialog(sandbox.context, nullptr);
    dialog.restoreChoices();
    EXPECT_EQ(sandbox.context.ui.language, Language::Unchosen);
    EXPECT_EQ(dialog.languageCombo->currentIndex(), 0);
}

// ---- double click and the self-test button ----------------------------------------------------

TEST(LanguageToggle, DoubleClickTogglesSimplifiedAndEnglish) {
    ShellSandbox sandbox;
    LoginDialog dialog(sandbox.context, nullptr);
    // From Simplified the toggle goes to English, and from either other language back to
    // Simplified. Traditional can therefore be left this way but not reached.
    const struct {
        int from;
        int to;
        int languageId;
    } cases[] = {{2, 0, 1}, {0, 1, 2}, {1, 0, 1}};
    for (const auto& c : cases) {
        dialog.languageCombo->setCurrentIndex(c.from);
        dialog.toggleLanguage();
        EXPECT_EQ(dialog.languageCombo->currentIndex(), c.to) << c.from;
        EXPECT_EQ(sandbox.context.ui.language, static_cast<Language>(c.languageId)) << c.from;
    }
}

// Sets LC_ALL for one scope and puts it back afterwards. The environment belongs to the whole
// process, so a value left behind would change the system language seen by later tests.
class LocaleOverride {
  public:
    explicit LocaleOverride(const char* locale)
        : saved_(qgetenv("LC_ALL")), had_(qEnvironmentVariableIsSet("LC_ALL")) {
        qputenv("LC_ALL", locale);
    }
    ~LocaleOverride() {
        // An unset variable and an empty one both read as an empty array, so the flag decides
        // between restoring the value and removing the variable.
        if (had_)
            qputenv("LC_ALL", saved_);
        else
            qunsetenv("LC_ALL");
    }

  private:
    QByteArray saved_;
    bool had_;
};

TEST(LanguageSelfTest, SimplifiedSystemShowsThreeConversions) {
    ShellSandbox sandbox;
    // LC_ALL overrides LANG and the other locale variables, so the result does not depend on the
    // machine's own settings.
    LocaleOverride locale("zh_CN.UTF-8");
    // Fatal, because the three boxes below are expected only when the system counts as Simplified.
    ASSERT_EQ(platform::systemLanguageClass(), 1);
    LoginDialog dialog(sandbox.context, nullptr);
    dialog.runLanguageSelfTest();
    // The order counts: first the system class, then a text turned into Traditional, then one
    // turned into Simplified.
    EXPECT_EQ(sandbox.prompts.texts(),
              (QStringList{QStringLiteral("是简体"), QStringLiteral("漢字繁簡轉換"),
                           QStringLiteral("汉字繁简转换")}));
}

TEST(LanguageSelfTest, OtherSystemsShowOther) {
    ShellSandbox sandbox;
    LocaleOverride locale("en_US.UTF-8");
    LoginDialog dialog(sandbox.context, nullptr);
    dialog.runLanguageSelfTest();
    // One box only: outside a Chinese system no conversion is shown.
    EXPECT_EQ(sandbox.prompts.texts(), QStringList{QStringLiteral("其它")});
}

}  // namespace
}  // namespace vemo
