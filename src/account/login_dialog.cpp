/*
 * Builds the login window and handles what happens in it apart from the sign-in itself. The
 * constructor creates the controls, then the buttons, and lays them out last, since the layout and
 * the tab order use the pointers set before. A language that is picked, toggled or restored goes
 * through languageChanged, which writes the shared context and relabels the dialog and the main
 * window. restoreChoices is a separate call, so restoreStoredLogin has to be set between
 * construction and that call.
 */
#include "account/login_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <iterator>
#include <stdexcept>

#include "account/login_host.h"
#include "account/stored_names.h"
#include "core/banner_view.h"
#include "core/client_context.h"
#include "core/localization.h"
#include "core/readable_colour.h"
#include "core/registry_cursor.h"
#include "core/service_settings.h"
#include "core/web_page.h"
#include "platform/chinese/chinese.h"
#include "platform/prompts/prompts.h"

namespace vemo {

namespace {

// The designed size of the dialog and of its parts at the font it was drawn for; with a larger
// font the parts grow and the dialog with them.
constexpr int kWidth = 400;
constexpr int kBannerHeight = 90;
constexpr int kMargin = 10;
constexpr int kGap = 5;
// Rows are 30 pixels apart at the designed font: an edit's 22 and the gap.
constexpr int kRowHeight = 22;
constexpr int kRowGap = 8;
constexpr int kCaptionWidth = 66;
constexpr int kEditWidth = 190;
constexpr int kCheckWidth = 88;
constexpr int kComboWidth = 120;
constexpr int kButtonWidth = 85;
constexpr int kButtonHeight = 28;
constexpr int kStatusHeight = 18;

// Returns the widget with its own type, so creating and naming fit in one assignment.
// QObject::findChild and style sheet selectors match these names, so renaming a control can break
// a lookup.
template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString bannerName(Language language) {
    return localized(language, QStringLiteral("Announcements"), QStringLiteral("公告"));
}

QString bannerDescription(Language language) {
    return localized(language, QStringLiteral("News from the service, read only"),
                     QStringLiteral("服务公告，只读"));
}

// Without a prompts object the text is dropped silently.
void showPlain(const ClientContext& context, QWidget* parent, const QString& text) {
    if (context.env.prompts)
        context.env.prompts->message(parent, platform::PromptIcon::None, context.ui.title, text);
}

}  // namespace

LoginDialog::LoginDialog(ClientContext& context, LoginHost* mainForm, QWidget* parent)
    : QDialog(parent), context_(context), mainForm_(mainForm) {
    setObjectName(QStringLiteral("frmlogin"));
    // CustomizeWindowHint switches off the default title bar hints, so the title, system menu and
    // close button are asked for one by one; minimise and maximise are left out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(context_.ui.title);
    buildControls();
    buildButtons();
    arrangeControls();
    // Only the accessible names follow the context's language at this point; the captions keep
    // their Chinese texts until languageChanged runs.
    nameUnlabelledControls();
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::buildControls() {
    loginBanner = named(new BannerView(this), "wb1");
    loginBanner->setFixedHeight(kBannerHeight);
    // The banner sets the width of the dialog: the button row below needs only 4 * 85 + 3 * 10 + 2
    // * 10 = 390 pixels at its minimum.
    loginBanner->setMinimumWidth(kWidth);
    // Read only and without a use for the keyboard: Tab would otherwise stop in it (it walks its
    // links) before reaching the user field. Screen readers still read it.
    loginBanner->setFocusPolicy(Qt::NoFocus);
    loginGroup = named(new QGroupBox(QStringLiteral("登录"), this), "sGroupBox1");
    userCaption = named(new QLabel(QStringLiteral("用户名:"), loginGroup), "sLabel1");
    passwordCaption = named(new QLabel(QStringLiteral("密  码:"), loginGroup), "sLabel2");
    languageCaption = named(new QLabel(QStringLiteral("语  言:"), loginGroup), "sLabel3");
    userEdit = named(new QLineEdit(loginGroup), "edt_user");
    passwordEdit = named(new QLineEdit(loginGroup), "edt_pass");
    passwordEdit->setEchoMode(QLineEdit::Password);
    rememberPasswordCheck = named(new QCheckBox(QStringLiteral("记住密码"), loginGroup), "chkpass");
    autoDialCheck = named(new QCheckBox(QStringLiteral("断线重拨"), loginGroup), "chkstatus");
    // Hidden, yet created and laid out, so the pointer is valid for code that reads or sets the
    // check.
    autoDialCheck->setVisible(false);
    languageCombo = named(new QComboBox(loginGroup), "lang");
    // The position of an entry is its meaning: languageChanged derives the language from the
    // index, and restoreSavedLanguage reads a stored index. Moving an entry changes what stored
    // numbers select.
    languageCombo->addItems(
        {QStringLiteral("简体中文"), QStringLiteral("English"), QStringLiteral("繁体中文")});
    languageCombo->setCurrentIndex(0);
    // Needed for the double click that eventFilter turns into toggleLanguage.
    languageCombo->installEventFilter(this);
    // activated is sent for a choice by the user and not for setCurrentIndex, so code that sets
    // the index calls languageChanged itself.
    connect(languageCombo, &QComboBox::activated, this, &LoginDialog::languageChanged);
    // The captions name their fields for screen readers, in whatever language they show.
    userCaption->setBuddy(userEdit);
    passwordCaption->setBuddy(passwordEdit);
    languageCaption->setBuddy(languageCombo);

    welcomeLabel = named(new QLabel(QStringLiteral("欢迎使用塔沃加速器 v8.1"), this), "Label3");
    // The default format guesses whether a text is markup; this shows tags as they are written.
    welcomeLabel->setTextFormat(Qt::PlainText);
    // Long outcome texts wrap instead of being cut; hidden, the line keeps its room so that
    // the buttons stay where they are.
    welcomeLabel->setWordWrap(true);
    welcomeLabel->setMinimumHeight(kStatusHeight);
    QSizePolicy keepRoom = welcomeLabel->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    welcomeLabel->setSizePolicy(keepRoom);
    QPalette red = welcomeLabel->palette();
    red.setColor(QPalette::WindowText, readableOnWindow(Qt::red, red));
    welcomeLabel->setPalette(red);
}

// loginButton gets no connection here; LoginProcedure connects its clicked signal.
void LoginDialog::buildButtons() {
    auto button = [this](const char* name, const QString& text) {
        auto* created = named(new QPushButton(text, this), name);
        created->setMinimumSize(kButtonWidth, kButtonHeight);
        return created;
    };
    loginButton = button("btn_login", QStringLiteral("登  陆"));
    // The default button is clicked by Enter from the other controls as well, except where an
    // event filter consumes the key first.
    loginButton->setDefault(true);
    closeButton = button("btn_exit", QStringLiteral("关  闭"));
    registerButton = button("sButton1", QStringLiteral("帐户注册"));
    rechargeButton = button("sButton2", QStringLiteral("帐户充值"));
    supportQqButton = button("sButton3", QStringLiteral("客服QQ"));
    supportQqButton->setVisible(false);
    supportChatButton = button("sButton4", QStringLiteral("连接旺旺"));
    supportChatButton->setVisible(false);
    languageTestButton = button("Button1", QStringLiteral("判断语言"));
    languageTestButton->setVisible(false);

    connect(closeButton, &QPushButton::clicked, this, &LoginDialog::closeDialog);
    connect(rechargeButton, &QPushButton::clicked, this, &LoginDialog::openRechargeSite);
    connect(languageTestButton, &QPushButton::clicked, this, &LoginDialog::runLanguageSelfTest);
    // mainForm_ is read at the click and not at construction, so a window set later with
    // attachMainForm is reached too.
    connect(registerButton, &QPushButton::clicked, this, [this] {
        if (mainForm_) mainForm_->showRegisterDialog();
    });
}

// The designed arrangement, laid out so that every part grows with the font instead of being
// covered or cut: the banner, the group with its three rows, the status line, the buttons.
void LoginDialog::arrangeControls() {
    auto* rows = new QGridLayout(loginGroup);
    // These are minimums, 66 + 190 + 88 = 344 pixels before spacing; wider contents push a column
    // out.
    rows->setColumnMinimumWidth(0, kCaptionWidth);
    rows->setColumnMinimumWidth(1, kEditWidth);
    rows->setColumnMinimumWidth(2, kCheckWidth);
    rows->setVerticalSpacing(kRowGap);
    for (int row = 0; row < 3; ++row) rows->setRowMinimumHeight(row, kRowHeight);
    rows->addWidget(userCaption, 0, 0);
    rows->addWidget(userEdit, 0, 1);
    rows->addWidget(autoDialCheck, 0, 2);
    rows->addWidget(passwordCaption, 1, 0);
    rows->addWidget(passwordEdit, 1, 1);
    rows->addWidget(rememberPasswordCheck, 1, 2);
    rows->addWidget(languageCaption, 2, 0);
    languageCombo->setMinimumWidth(kComboWidth);
    rows->addWidget(languageCombo, 2, 1, Qt::AlignLeft);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kMargin);
    // The hidden support and language test buttons get no place in this row. One that is made
    // visible must also be added to a layout, or it appears at the dialog's top left corner over
    // the banner.
    for (QPushButton* b : {loginButton, closeButton, registerButton, rechargeButton})
        buttons->addWidget(b);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(kMargin, 0, kMargin, kGap);
    body->setSpacing(kGap);
    body->addWidget(loginGroup);
    body->addWidget(welcomeLabel);
    body->addLayout(buttons);

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(kGap);
    whole->addWidget(loginBanner);
    whole->addLayout(body);
    // The dialog keeps to its size hint: the user cannot resize it, and it is sized anew when the
    // contents need more room.
    whole->setSizeConstraint(QLayout::SetFixedSize);

    // Reading order; the hidden controls are left out as Tab skips them anyway.
    QWidget* order[] = {userEdit,    passwordEdit, rememberPasswordCheck, languageCombo,
                        loginButton, closeButton,  registerButton,        rechargeButton};
    // Links neighbours pairwise, seven calls for the eight controls. Starting at 1 keeps order[i -
    // 1] inside the array.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void LoginDialog::nameUnlabelledControls() {
    const Language language = context_.ui.language;
    loginBanner->setAccessibleName(bannerName(language));
    loginBanner->setAccessibleDescription(bannerDescription(language));
}

void LoginDialog::restoreChoices() {
    try {
        QCoreApplication::processEvents();
        setWindowTitle(context_.ui.title);
        // Calling an empty std::function throws std::bad_function_call, and the handler below
        // would then skip the language restore as well.
        if (restoreStoredLogin) restoreStoredLogin(*this);
        restoreSavedLanguage();
    } catch (...) {
        // The stored choices are a convenience: whatever could not be restored stays as designed.
    }
}

// The stored text is a list index counted from 0. "1" selects English, which languageChanged turns
// into language number 2. "7" is outside the list and gives index -1, on which languageChanged
// returns without touching the context. An empty text selects the first entry and leaves the
// context's language as it is.
void LoginDialog::restoreSavedLanguage() {
    RegistryCursor reg(context_.env.registry);
    reg.setRoot(stored::userRoot);
    reg.openKey(stored::userKey, false);
    reg.setName(stored::saveLanguage);
    const QString saved = reg.readString();
    if (saved.isEmpty()) {
        languageCombo->setCurrentIndex(0);
        return;
    }
    bool isNumber = false;
    const int index = saved.toInt(&isNumber);
    // toInt gives 0 on failure, so without the flag a text such as "en" would pass for the first
    // entry. restoreChoices catches the exception; another caller has to do so itself.
    if (!isNumber) throw std::invalid_argument("savelang is not a number");
    languageCombo->setCurrentIndex(index >= 0 && index < languageCombo->count() ? index : -1);
    languageChanged();
}

void LoginDialog::languageChanged() {
    const int index = languageCombo->currentIndex();
    // Index -1 means that nothing is selected; the cast below must see only 0 to 2, which become 1
    // to 3.
    if (index < 0 || index > 2) return;
    // The box lists the languages in the order of their numbers.
    const auto language = static_cast<Language>(index + 1);
    // The context is written before the relabelling: nameUnlabelledControls reads the language
    // from it, and applyLanguage is called without being told which language was chosen.
    context_.ui.language = language;
    context_.ui.title = titleForLanguage(language);
    setWindowTitle(context_.ui.title);
    applyCaptions(this, loginCaptions(), language);
    nameUnlabelledControls();
    if (mainForm_) mainForm_->applyLanguage();
}

// Index 0 goes to 1; the indexes 1, 2 and -1 go back to 0, so Traditional Chinese can be left this
// way but not reached.
void LoginDialog::toggleLanguage() {
    languageCombo->setCurrentIndex(languageCombo->currentIndex() == 0 ? 1 : 0);
    languageChanged();
}

// For language class 1 it shows three messages in turn, the last two being a sample converted in
// each direction; for another class it shows a single one.
void LoginDialog::runLanguageSelfTest() {
    if (platform::systemLanguageClass() == 1) {
        showPlain(context_, this, QStringLiteral("是简体"));
        showPlain(context_, this, platform::simpToTrad(QStringLiteral("汉字繁简转换")));
        showPlain(context_, this, platform::tradToSimp(QStringLiteral("漢字繁簡轉換")));
    } else {
        showPlain(context_, this, QStringLiteral("其它"));
    }
}

// Ends the dialog with the result Rejected, as closing the window does.
void LoginDialog::closeDialog() {
    reject();
}

void LoginDialog::openRechargeSite() {
    // The address is built from the service settings, so without them the button does nothing.
    if (!context_.env.service) return;
    openWebPage(context_, this, QStringLiteral("http://") + context_.env.service->recharge);
}

void LoginDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Acting on them would move the focus away from the user's field and load the banner
    // again.
    if (event->spontaneous()) return;
    // Typing goes where it is wanted: the user name, or the password for a remembered user.
    (userEdit->text().isEmpty() ? userEdit : passwordEdit)->setFocus(Qt::OtherFocusReason);
    // Without service settings the banner is not navigated; the rest of the dialog works without
    // it.
    if (context_.env.service)
        loginBanner->navigate(QStringLiteral("http://") + context_.env.service->banner +
                              QStringLiteral("/vemoipclient/top.htm"));
}

// Returning true keeps the double click from the combo box, which would otherwise handle it too.
// Other events go on to QDialog.
bool LoginDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == languageCombo && event->type() == QEvent::MouseButtonDblClick) {
        toggleLanguage();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vemo
