#include "account/login_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <stdexcept>

#include "account/login_host.h"
#include "account/stored_names.h"
#include "core/banner_view.h"
#include "core/client_context.h"
#include "core/localization.h"
#include "core/registry_cursor.h"
#include "core/service_settings.h"
#include "core/widget_placement.h"
#include "platform/chinese/chinese.h"
#include "platform/desktop/desktop.h"
#include "platform/prompts/prompts.h"

namespace vemo {

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 296;

void showPlain(const ClientContext& context, QWidget* parent, const QString& text) {
    if (context.env.prompts)
        context.env.prompts->message(parent, platform::PromptIcon::None, context.ui.title, text);
}

}  // namespace

LoginDialog::LoginDialog(ClientContext& context, LoginHost* mainForm, QWidget* parent)
    : QDialog(parent), context_(context), mainForm_(mainForm) {
    setObjectName(QStringLiteral("frmlogin"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(context_.ui.title);
    setFixedSize(kWidth, kHeight);
    buildControls();
    buildButtons();
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::buildControls() {
    loginBanner = place(new BannerView(this), "wb1", 0, 0, kWidth, 90);
    loginGroup = place(new QGroupBox(QStringLiteral("登录"), this), "sGroupBox1", 10, 95, 380, 130);
    userCaption =
        place(new QLabel(QStringLiteral("用户名:"), loginGroup), "sLabel1", 20, 26, 66, 16);
    passwordCaption =
        place(new QLabel(QStringLiteral("密  码:"), loginGroup), "sLabel2", 20, 56, 66, 16);
    languageCaption =
        place(new QLabel(QStringLiteral("语  言:"), loginGroup), "sLabel3", 20, 86, 66, 16);
    userEdit = place(new QLineEdit(loginGroup), "edt_user", 90, 22, 190, 22);
    passwordEdit = place(new QLineEdit(loginGroup), "edt_pass", 90, 52, 190, 22);
    passwordEdit->setEchoMode(QLineEdit::Password);
    rememberPasswordCheck =
        place(new QCheckBox(QStringLiteral("记住密码"), loginGroup), "chkpass", 288, 54, 88, 20);
    autoDialCheck =
        place(new QCheckBox(QStringLiteral("断线重拨"), loginGroup), "chkstatus", 288, 24, 88, 20);
    autoDialCheck->setVisible(false);
    languageCombo = place(new QComboBox(loginGroup), "lang", 90, 82, 120, 22);
    languageCombo->addItems(
        {QStringLiteral("简体中文"), QStringLiteral("English"), QStringLiteral("繁体中文")});
    languageCombo->setCurrentIndex(0);
    languageCombo->installEventFilter(this);
    connect(languageCombo, &QComboBox::activated, this, &LoginDialog::languageChanged);

    welcomeLabel = place(new QLabel(QStringLiteral("欢迎使用塔沃加速器 v8.1"), this), "Label3", 10,
                         230, 380, 18);
    welcomeLabel->setTextFormat(Qt::PlainText);
    QPalette red = welcomeLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    welcomeLabel->setPalette(red);
}

void LoginDialog::buildButtons() {
    auto button = [this](const char* name, const QString& text, int x, int y) {
        return place(new QPushButton(text, this), name, x, y, 85, 28);
    };
    loginButton = button("btn_login", QStringLiteral("登  陆"), 10, 258);
    loginButton->setDefault(true);
    closeButton = button("btn_exit", QStringLiteral("关  闭"), 105, 258);
    registerButton = button("sButton1", QStringLiteral("帐户注册"), 200, 258);
    rechargeButton = button("sButton2", QStringLiteral("帐户充值"), 295, 258);
    supportQqButton = button("sButton3", QStringLiteral("客服QQ"), 10, 290);
    supportQqButton->setVisible(false);
    supportChatButton = button("sButton4", QStringLiteral("连接旺旺"), 105, 290);
    supportChatButton->setVisible(false);
    languageTestButton = button("Button1", QStringLiteral("判断语言"), 200, 290);
    languageTestButton->setVisible(false);

    connect(closeButton, &QPushButton::clicked, this, &LoginDialog::closeDialog);
    connect(rechargeButton, &QPushButton::clicked, this, &LoginDialog::openRechargeSite);
    connect(languageTestButton, &QPushButton::clicked, this, &LoginDialog::runLanguageSelfTest);
    connect(registerButton, &QPushButton::clicked, this, [this] {
        if (mainForm_) mainForm_->showRegisterDialog();
    });
}

void LoginDialog::restoreChoices() {
    try {
        QCoreApplication::processEvents();
        setWindowTitle(context_.ui.title);
        if (restoreStoredLogin) restoreStoredLogin(*this);
        restoreSavedLanguage();
    } catch (...) {
        // The stored choices are a convenience: whatever could not be restored stays as designed.
    }
}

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
    if (!isNumber) throw std::invalid_argument("savelang is not a number");
    languageCombo->setCurrentIndex(index >= 0 && index < languageCombo->count() ? index : -1);
    languageChanged();
}

void LoginDialog::languageChanged() {
    const int index = languageCombo->currentIndex();
    if (index < 0 || index > 2) return;
    // The box lists the languages in the order of their numbers.
    const auto language = static_cast<Language>(index + 1);
    context_.ui.language = language;
    context_.ui.title = titleForLanguage(language);
    setWindowTitle(context_.ui.title);
    applyCaptions(this, loginCaptions(), language);
    if (mainForm_) mainForm_->applyLanguage();
}

void LoginDialog::toggleLanguage() {
    languageCombo->setCurrentIndex(languageCombo->currentIndex() == 0 ? 1 : 0);
    languageChanged();
}

void LoginDialog::runLanguageSelfTest() {
    if (platform::systemLanguageClass() == 1) {
        showPlain(context_, this, QStringLiteral("是简体"));
        showPlain(context_, this, platform::simpToTrad(QStringLiteral("汉字繁简转换")));
        showPlain(context_, this, platform::tradToSimp(QStringLiteral("漢字繁簡轉換")));
    } else {
        showPlain(context_, this, QStringLiteral("其它"));
    }
}

void LoginDialog::closeDialog() {
    reject();
}

void LoginDialog::openRechargeSite() {
    const Env& env = context_.env;
    if (!env.desktop || !env.service) return;
    env.desktop->openUrl(QStringLiteral("http://") + env.service->recharge);
}

void LoginDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (context_.env.service)
        loginBanner->navigate(QStringLiteral("http://") + context_.env.service->banner +
                              QStringLiteral("/vemoipclient/top.htm"));
}

bool LoginDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == languageCombo && event->type() == QEvent::MouseButtonDblClick) {
        toggleLanguage();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vemo
