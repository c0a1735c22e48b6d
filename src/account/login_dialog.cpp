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

#include "core/service_settings.h"
#include "core/banner_view.h"
#include "core/client_state.h"
#include "core/localization.h"
#include "account/login_host.h"
#include "core/strings.h"
#include "platform/chinese/chinese.h"
#include "platform/desktop/desktop.h"
#include "platform/prompts/prompts.h"

namespace vemo {

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 296;
constexpr quint32 kCurrentUser = 0x80000001u;
const QString kUserKey = QStringLiteral("Software\\vemosoftclient");

template <typename W>
W* place(W* widget, const char* name, int x, int y, int w, int h) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

void showPlain(QWidget* parent, const QString& text) {
    if (cs().env.prompts)
        cs().env.prompts->message(parent, platform::PromptIcon::None, apptitle(), text);
}

}  // namespace

Tfrmlogin::Tfrmlogin(LoginHost* mainForm, QWidget* parent) : QDialog(parent), mainForm_(mainForm) {
    setObjectName(QStringLiteral("frmlogin"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(apptitle());
    setFixedSize(kWidth, kHeight);
    buildControls();
    buildButtons();
}

Tfrmlogin::~Tfrmlogin() = default;

void Tfrmlogin::buildControls() {
    wb1 = place(new BannerView(this), "wb1", 0, 0, kWidth, 90);
    sGroupBox1 = place(new QGroupBox(QStringLiteral("登录"), this), "sGroupBox1", 10, 95, 380, 130);
    sLabel1 = place(new QLabel(QStringLiteral("用户名:"), sGroupBox1), "sLabel1", 20, 26, 66, 16);
    sLabel2 = place(new QLabel(QStringLiteral("密  码:"), sGroupBox1), "sLabel2", 20, 56, 66, 16);
    sLabel3 = place(new QLabel(QStringLiteral("语  言:"), sGroupBox1), "sLabel3", 20, 86, 66, 16);
    edt_user = place(new QLineEdit(sGroupBox1), "edt_user", 90, 22, 190, 22);
    edt_pass = place(new QLineEdit(sGroupBox1), "edt_pass", 90, 52, 190, 22);
    edt_pass->setEchoMode(QLineEdit::Password);
    chkpass =
        place(new QCheckBox(QStringLiteral("记住密码"), sGroupBox1), "chkpass", 288, 54, 88, 20);
    chkstatus =
        place(new QCheckBox(QStringLiteral("断线重拨"), sGroupBox1), "chkstatus", 288, 24, 88, 20);
    chkstatus->setVisible(false);
    lang = place(new QComboBox(sGroupBox1), "lang", 90, 82, 120, 22);
    lang->addItems(
        {QStringLiteral("简体中文"), QStringLiteral("English"), QStringLiteral("繁体中文")});
    lang->setCurrentIndex(0);
    lang->installEventFilter(this);
    connect(lang, &QComboBox::activated, this, &Tfrmlogin::langChange);

    Label3 = place(new QLabel(QStringLiteral("欢迎使用塔沃加速器 v8.1"), this), "Label3", 10, 230,
                   380, 18);
    Label3->setTextFormat(Qt::PlainText);
    QPalette red = Label3->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label3->setPalette(red);
}

void Tfrmlogin::buildButtons() {
    auto button = [this](const char* name, const QString& text, int x, int y) {
        return place(new QPushButton(text, this), name, x, y, 85, 28);
    };
    btn_login = button("btn_login", QStringLiteral("登  陆"), 10, 258);
    btn_login->setDefault(true);
    btn_exit = button("btn_exit", QStringLiteral("关  闭"), 105, 258);
    sButton1 = button("sButton1", QStringLiteral("帐户注册"), 200, 258);
    sButton2 = button("sButton2", QStringLiteral("帐户充值"), 295, 258);
    sButton3 = button("sButton3", QStringLiteral("客服QQ"), 10, 290);
    sButton3->setVisible(false);
    sButton4 = button("sButton4", QStringLiteral("连接旺旺"), 105, 290);
    sButton4->setVisible(false);
    Button1 = button("Button1", QStringLiteral("判断语言"), 200, 290);
    Button1->setVisible(false);

    connect(btn_exit, &QPushButton::clicked, this, &Tfrmlogin::btn_exitClick);
    connect(sButton2, &QPushButton::clicked, this, &Tfrmlogin::sButton2Click);
    connect(Button1, &QPushButton::clicked, this, &Tfrmlogin::Button1Click);
    connect(sButton1, &QPushButton::clicked, this, [this] {
        if (mainForm_) mainForm_->showRegisterDialog();
    });
}

void Tfrmlogin::FormCreate() {
    try {
        QCoreApplication::processEvents();
        setWindowTitle(apptitle());
        if (restoreStoredLogin) restoreStoredLogin(*this);
        restoreSavedLanguage();
    } catch (...) {
        // The stored choices are a convenience: whatever could not be restored stays as designed.
    }
}

void Tfrmlogin::restoreSavedLanguage() {
    strings4 reg;
    reg.setroot(kCurrentUser);
    reg.openkey(kUserKey, true);
    reg.setname(QStringLiteral("savelang"));
    const QString saved = reg.readstring();
    if (saved.isEmpty()) {
        lang->setCurrentIndex(0);
        return;
    }
    bool isNumber = false;
    const int index = saved.toInt(&isNumber);
    if (!isNumber) throw std::invalid_argument("savelang is not a number");
    lang->setCurrentIndex(index >= 0 && index < lang->count() ? index : -1);
    langChange();
}

void Tfrmlogin::langChange() {
    const int index = lang->currentIndex();
    if (index < 0 || index > 2) return;
    const int langid = index + 1;
    cs().langid = langid;
    const QString title = titleForLanguage(langid);
    setapptitle(title);
    setWindowTitle(title);
    applyCaptions(this, loginCaptions(), langid);
    if (mainForm_) mainForm_->applyLanguage();
}

void Tfrmlogin::langDblClick() {
    lang->setCurrentIndex(lang->currentIndex() == 0 ? 1 : 0);
    langChange();
}

void Tfrmlogin::Button1Click() {
    if (platform::systemLanguageClass() == 1) {
        showPlain(this, QStringLiteral("是简体"));
        showPlain(this, platform::simpToTrad(QStringLiteral("汉字繁简转换")));
        showPlain(this, platform::tradToSimp(QStringLiteral("漢字繁簡轉換")));
    } else {
        showPlain(this, QStringLiteral("其它"));
    }
}

void Tfrmlogin::btn_exitClick() {
    reject();
}

void Tfrmlogin::sButton2Click() {
    if (!cs().env.desktop || !cs().env.service) return;
    cs().env.desktop->openUrl(QStringLiteral("http://") + cs().env.service->recharge);
}

void Tfrmlogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (cs().env.service)
        wb1->navigate(QStringLiteral("http://") + cs().env.service->banner +
                      QStringLiteral("/vemoipclient/top.htm"));
}

bool Tfrmlogin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lang && event->type() == QEvent::MouseButtonDblClick) {
        langDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vemo
