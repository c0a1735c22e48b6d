#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolBox>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>

#include "account/login_dialog.h"
#include "core/service_settings.h"
#include "core/banner_view.h"
#include "core/client_state.h"
#include "app/hint_timing.h"
#include "core/localization.h"
#include "core/strings.h"
#include "lines/line_list_download.h"
#include "lines/line_store.h"
#include "platform/clock/clock.h"
#include "platform/desktop/desktop.h"
#include "platform/prompts/prompts.h"
#include "platform/tray/tray.h"

namespace vemo {

namespace {

constexpr int kClientWidth = 693;
constexpr int kClientHeight = 488;
// Controls that the window carries but never shows sit in a column right of the client area.
constexpr int kOutsideX = 800;

const QString kUserKey = QStringLiteral("Software\\vemosoftclient");
const QString kMachineKey = QStringLiteral("\\SOFTWARE\\vemosoftclient");
constexpr quint32 kCurrentUser = 0x80000001u;
constexpr quint32 kLocalMachine = 0x80000002u;

// Start-up, first show and exit skip a failing step silently and go on with the next.
template <typename F>
void guarded(F&& step) {
    try {
        step();
    } catch (...) {
    }
}

void runHook(const std::function<void()>& hook) {
    if (hook) guarded(hook);
}

template <typename W>
W* place(W* widget, const char* name, int x, int y, int w, int h) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w = 60,
              int h = 16) {
    auto* created = place(new QLabel(text, parent), name, x, y, w, h);
    // Labels carry server replies and line names: never interpret them as markup.
    created->setTextFormat(Qt::PlainText);
    return created;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, int x, int y, int w,
                    int h) {
    return place(new QPushButton(text, parent), name, x, y, w, h);
}

QAction* action(QMenu* menu, const char* name, const QString& text, bool visible = true) {
    QAction* item = menu->addAction(text);
    item->setObjectName(QString::fromLatin1(name));
    item->setVisible(visible);
    return item;
}

void makeBold(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

}  // namespace

Tfrmmain::Tfrmmain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmmain"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(apptitle());
    buildClientArea();
    buildMenus();
    buildTrayMenu();
    buildLineMenu();
    buildTimers();
    RzTrayIcon1 = platform::createSystemTray(this);
    RzTrayIcon1->setObjectName(QStringLiteral("RzTrayIcon1"));
    RzTrayIcon1->setMenu(taskmenu1);
    connectCommands();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A language chosen before the window existed still applies to it.
    if (cs().langid != 0) applyLanguage();
}

Tfrmmain::~Tfrmmain() = default;

void Tfrmmain::buildClientArea() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("clientarea"));
    central->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(central);

    web1 = place(new BannerView(central), "web1", 3, 1, 687, 75);
    buildGroupBox2();
    btn_conn = button(central, "btn_conn", QStringLiteral("连 接"), 24, 175, 120, 35);
    makeBold(btn_conn);
    btn_disconn = button(central, "btn_disconn", QStringLiteral("断 开"), 172, 175, 120, 35);
    makeBold(btn_disconn);
    btn_disconn->setEnabled(false);
    web2 = place(new BannerView(central), "web2", 3, 224, 307, 228);
    linenametxt = place(new QLineEdit(central), "linenametxt", 316, 84, 308, 20);
    linenamesearch = button(central, "linenamesearch", QStringLiteral("搜索"), 636, 82, 50, 22);

    vt1 = place(new QTreeView(central), "vt1", 316, 109, 375, 342);
    vt1->setRootIsDecorated(false);
    vt1->setModel(new QStandardItemModel(0, 4, vt1));
    const QString designedColumns[] = {QStringLiteral("线路名称"), QStringLiteral("延时(ms)"),
                                       QStringLiteral("在线率"), QStringLiteral("L2TP")};
    for (int column = 0; column < 4; ++column) setCaption(vt1, column, designedColumns[column]);
    vt1->setContextMenuPolicy(Qt::CustomContextMenu);

    buildStatusPanel();
    btn_conn2 = button(central, "btn_conn2", QStringLiteral("l2tp"), 229, 180, 60, 25);
    btn_conn2->setVisible(false);
    sButton1 = button(central, "sButton1", QStringLiteral("加载路由表"), 24, 140, 100, 25);
    sButton1->setVisible(false);
    sButton2 = button(central, "sButton2", QStringLiteral("删除路由表"), 172, 140, 100, 25);
    sButton2->setVisible(false);
    buildHiddenControls();
}

void Tfrmmain::buildGroupBox2() {
    GroupBox2 = place(new QGroupBox(centralWidget()), "GroupBox2", 3, 77, 308, 84);
    sLabel2 = label(GroupBox2, "sLabel2", QStringLiteral("地区："), 6, 12, 40);
    sLabel3 = label(GroupBox2, "sLabel3", QStringLiteral("线路："), 6, 37, 40);
    sLabel4 = label(GroupBox2, "sLabel4", QStringLiteral("协议："), 6, 62, 40);
    AreaTxt2 = place(new QComboBox(GroupBox2), "AreaTxt2", 48, 9, 175, 20);
    IPAddrTxt = place(new QComboBox(GroupBox2), "IPAddrTxt", 48, 34, 175, 20);
    btn_speed = button(GroupBox2, "btn_speed", QStringLiteral("批量测速"), 229, 8, 72, 21);
    cesu = button(GroupBox2, "cesu", QStringLiteral("单个测速"), 229, 33, 72, 21);

    const QString protocolHint =
        QStringLiteral("PPTP和L2TP两种连接协议，若一种协议连接不上，请换另一种协议连接");
    rb_pptp = place(new QRadioButton(QStringLiteral("PPTP"), GroupBox2), "rb_pptp", 45, 61, 52, 17);
    rb_pptp->setToolTip(protocolHint);
    rb_lp2p = place(new QRadioButton(QStringLiteral("L2TP"), GroupBox2), "rb_lp2p", 99, 61, 52, 17);
    rb_lp2p->setToolTip(protocolHint);
    rb_lp2p->setChecked(true);
    sCheckBox1 =
        place(new QCheckBox(QStringLiteral("增加加密"), GroupBox2), "sCheckBox1", 157, 61, 80, 17);
    sCheckBox1->setToolTip(QStringLiteral("对连接数据进行128位加密，若连接不上请取消此项"));

    routetype = place(new QComboBox(GroupBox2), "routetype", 48, 58, 175, 20);
    routetype->addItem(QStringLiteral("全局加速"));
    routetype->setVisible(false);
    sLabel5 = label(GroupBox2, "sLabel5", QStringLiteral("模式："), 6, 62, 40);
    sLabel5->setVisible(false);
}

void Tfrmmain::buildStatusPanel() {
    Panel1 = place(new QFrame(centralWidget()), "Panel1", 3, 452, 688, 38);
    Panel1->setFrameShape(QFrame::StyledPanel);
    statuslabel = label(Panel1, "statuslabel", QStringLiteral("未连接"), 6, 5, 210);
    protocollabel = label(Panel1, "protocollabel", QStringLiteral("连接方式：PPTP"), 6, 23, 210);
    linelabel = label(Panel1, "linelabel", QString(), 223, 5, 200);
    localiplabel = label(Panel1, "localiplabel", QString(), 223, 23, 200);
    datalabel = label(Panel1, "datalabel", QString(), 430, 4, 252);
    datalabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    userlabel = label(Panel1, "userlabel", QString(), 430, 23, 252);
    userlabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void Tfrmmain::buildHiddenControls() {
    QWidget* area = centralWidget();
    int y = 0;
    auto nextRow = [&y](int height) {
        const int top = y;
        y += height + 2;
        return top;
    };

    StatusBar1 = place(new QStatusBar(area), "StatusBar1", kOutsideX, nextRow(20), 400, 20);
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        StatusBar1Panels[i] = new QLabel(StatusBar1);
        StatusBar1Panels[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        StatusBar1Panels[i]->setTextFormat(Qt::PlainText);
        StatusBar1->addWidget(StatusBar1Panels[i], 1);
    }
    sb = place(new QToolBox(area), "sb", kOutsideX, nextRow(120), 150, 120);
    AreaTxt = place(new QComboBox(area), "AreaTxt", kOutsideX, nextRow(20), 150, 20);
    com_game = place(new QComboBox(area), "com_game", kOutsideX, nextRow(20), 150, 20);
    pan_button = place(new QFrame(area), "pan_button", kOutsideX, nextRow(40), 200, 40);
    lbl_info = label(pan_button, "lbl_info", QString(), 4, 4, 190);
    btn_zz =
        button(area, "btn_zz", QStringLiteral("启用中转(&Z)"), kOutsideX, nextRow(25), 100, 25);
    LabelSpeed = label(area, "LabelSpeed", QString(), kOutsideX, nextRow(16), 150);
    LabelDataXmit = label(area, "LabelDataXmit", QString(), kOutsideX, nextRow(16), 150);
    LabelDataRecv = label(area, "LabelDataRecv", QString(), kOutsideX, nextRow(16), 150);
    connname = label(area, "connname", QString(), kOutsideX, nextRow(16), 150);
    clientip = label(area, "clientip", QString(), kOutsideX, nextRow(16), 150);
    serverip = label(area, "serverip", QString(), kOutsideX, nextRow(16), 150);
    sLabel1 = label(area, "sLabel1", QStringLiteral("加速方式："), kOutsideX, nextRow(16), 150);
    Label1 = label(area, "Label1", QString(), kOutsideX, nextRow(16), 150);
    Label2 = label(area, "Label2", QString(), kOutsideX, nextRow(16), 150);
    GroupBox1 = place(new QGroupBox(QStringLiteral("帐户信息"), area), "GroupBox1", kOutsideX,
                      nextRow(50), 200, 50);
    Lab_card = label(GroupBox1, "Lab_card", QStringLiteral("有效时间:"), 8, 20, 180);
    sb001 = place(new QStatusBar(area), "sb001", kOutsideX, nextRow(20), 200, 20);
    sb001->setSizeGripEnabled(false);
    Button1 = button(area, "Button1", QString(), kOutsideX, nextRow(25), 75, 25);
}

void Tfrmmain::buildMenus() {
    QMenuBar* mm1 = menuBar();
    mm1->setObjectName(QStringLiteral("mm1"));

    N2 = mm1->addMenu(QStringLiteral("帐户管理"));
    N2->setObjectName(QStringLiteral("N2"));
    N11 = action(N2, "N11", QStringLiteral("帐户注册"));
    N3 = action(N2, "N3", QStringLiteral("帐户充值"));
    N4 = action(N2, "N4", QStringLiteral("修改密码"));
    N10 = action(N2, "N10", QStringLiteral("登录查询"), false);

    H1 = mm1->addMenu(QStringLiteral("常见问题"));
    H1->setObjectName(QStringLiteral("H1"));
    H1->menuAction()->setVisible(false);
    V1 = action(H1, "V1", QStringLiteral("使用教程"));
    A1 = action(H1, "A1", QStringLiteral("常见问题"));
    N12 = action(H1, "N12", QStringLiteral("用户须知"));
    N13 = action(H1, "N13", QStringLiteral("新闻公告"));
    N1 = action(H1, "N1", QStringLiteral("关于"));

    O1 = mm1->addMenu(QStringLiteral("刷新线路"));
    O1->setObjectName(QStringLiteral("O1"));
    N14 = action(O1, "N14", QStringLiteral("刷新线路"));
    L2TPQ1 = action(O1, "L2TPQ1", QStringLiteral("L2TP强制生效"), false);

    N15 = mm1->addAction(QStringLiteral("高级设置"));
    N15->setObjectName(QStringLiteral("N15"));
    onechangeline = mm1->addAction(QStringLiteral("一键换IP"));
    onechangeline->setObjectName(QStringLiteral("onechangeline"));
    onechangeline->setVisible(false);
}

void Tfrmmain::buildTrayMenu() {
    taskmenu1 = new QMenu(this);
    taskmenu1->setObjectName(QStringLiteral("taskmenu1"));
    N9 = action(taskmenu1, "N9", QStringLiteral("显示主界面"));
    N7 = action(taskmenu1, "N7", QStringLiteral("退出"));
    N5 = action(taskmenu1, "N5", QStringLiteral("连接"), false);
    N6 = action(taskmenu1, "N6", QStringLiteral("断开"), false);
    N16 = action(taskmenu1, "N16", QStringLiteral("高级设置"));
    N8 = action(taskmenu1, "N8", QStringLiteral("关于"));
}

void Tfrmmain::buildLineMenu() {
    linemenu = new QMenu(this);
    linemenu->setObjectName(QStringLiteral("linemenu"));
    N17 = action(linemenu, "N17", QStringLiteral("单个测速"));
    N18 = action(linemenu, "N18", QStringLiteral("启动连接"));
    N19 = action(linemenu, "N19", QStringLiteral("复制线路名称"));
}

void Tfrmmain::buildTimers() {
    platform::Clock* clock = cs().env.clock;
    auto timer = [this, clock](const char* name, int intervalMs) {
        return clock->createTimer(this, QString::fromLatin1(name), intervalMs);
    };
    mainshow = timer("mainshow", 1000);
    rast12 = timer("rast12", 4000);
    Timer1 = timer("Timer1", 2000);
    Timer2 = timer("Timer2", 1000);
    statuscheck = timer("statuscheck", 218000);
    datecheck = timer("datecheck", 900000);
    vercheck = timer("vercheck", 15000);
    dialupcheck = timer("dialupcheck", 14000);
    dialupstatus = timer("dialupstatus", 1000);
    autodialstatus = timer("autodialstatus", 20000);
    autochangeline = timer("autochangeline", 30000);
    onechangetime = timer("onechangetime", 15000);
    statuscheck1 = timer("statuscheck1", 4000);
    statuscheck2 = timer("statuscheck2", 16000);
    zombiecheck = timer("zombiecheck", 2000);
    zombiecheck2 = timer("zombiecheck2", 15000);
}

void Tfrmmain::connectCommands() {
    auto hookCall = [this](std::function<void()> Hooks::*member) {
        return [this, member] { runHook(hooks.*member); };
    };
    connect(mainshow, &platform::Timer::timeout, this, &Tfrmmain::mainshowTimer);
    connect(N11, &QAction::triggered, this, hookCall(&Hooks::showRegisterDialog));
    connect(N3, &QAction::triggered, this, &Tfrmmain::N3Click);
    connect(N4, &QAction::triggered, this, hookCall(&Hooks::showPasswordDialog));
    connect(N15, &QAction::triggered, this, hookCall(&Hooks::showSettingsDialog));
    connect(N16, &QAction::triggered, this, hookCall(&Hooks::showSettingsDialog));
    connect(N1, &QAction::triggered, this, &Tfrmmain::N1Click);
    connect(N8, &QAction::triggered, this, &Tfrmmain::N1Click);
    connect(N9, &QAction::triggered, this, &Tfrmmain::N9Click);
    connect(N7, &QAction::triggered, this, &Tfrmmain::N7Click);
    connect(vt1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { linemenu->popup(vt1->viewport()->mapToGlobal(pos)); });
    connect(RzTrayIcon1, &platform::Tray::leftClicked, this, &Tfrmmain::restoreFromTray);
}

void Tfrmmain::applyLanguage() {
    if (cs().langid == 0) return;
    setWindowTitle(titleForLanguage(cs().langid));
    applyCaptions(this, mainCaptions(), cs().langid);
}

// ---- start-up --------------------------------------------------------------------------------

void Tfrmmain::FormCreate() {
    runHook(hooks.loadiphlpapi);
    setWindowTitle(apptitle());
    guarded([this] {
        if (hooks.runLogin)
            hooks.runLogin();
        else
            showLoginDialog();
    });
    runHook(hooks.createRasComponents);
    if (!cs().loginok) {
        requestClose();
        return;
    }
    guarded([this] {
        RzTrayIcon1->setEnabled(true);
        RzTrayIcon1->setHint(windowTitle());
    });
    runHook(hooks.sizeRouteLists);
    guarded([this] { applyHintTiming(); });
}

void Tfrmmain::showLoginDialog() {
    Tfrmlogin dialog(this);
    if (hooks.setupLoginDialog) hooks.setupLoginDialog(dialog);
    dialog.FormCreate();
    _frmlogin = &dialog;
    dialog.exec();
    _frmlogin = nullptr;
}

void Tfrmmain::createFurtherWindows() {
    guarded([this] {
        Tfrmlogin second(this);
        if (hooks.setupLoginDialog) hooks.setupLoginDialog(second);
        second.FormCreate();
    });
    runHook(hooks.createSpeedTestDialog);
    runHook(hooks.createSettingsDialog);
}

void Tfrmmain::applyHintTiming() {
    installHintTiming();
    for (QWidget* widget : {static_cast<QWidget*>(rb_pptp), static_cast<QWidget*>(rb_lp2p),
                            static_cast<QWidget*>(sCheckBox1)})
        widget->setToolTipDuration(kHintHideMs);
}

void Tfrmmain::centreOnScreen() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

// ---- show and first-show work ------------------------------------------------------------------

void Tfrmmain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) return;
    if (firstshow.isEmpty()) centreOnScreen();
    firstshow = QStringLiteral("2");
    mainshow->setEnabled(true);
}

void Tfrmmain::mainshowTimer() {
    // Settled before the work runs: the work waits with the event loop serving, and a second
    // tick meanwhile must not start it again.
    const bool due = firstshow == QStringLiteral("2");
    firstshow = QStringLiteral("1");
    mainshow->setEnabled(false);
    if (due) firstShowWork();
}

void Tfrmmain::firstShowWork() {
    if (hooks.fillCatalogue) {
        bool filled = false;
        guarded([&] { filled = hooks.fillCatalogue(); });
        if (!filled) runHook(hooks.selectFirstArea);
    }
    runHook(hooks.openFirstNode);
    runHook(hooks.makesessiontokens);
    guarded([this] { setLineLabel(); });
    if (hooks.getlocaldns) {
        guarded([this] {
            if (hooks.getlocaldns()) cs().dnsstate = QStringLiteral("1");
        });
    }
    guarded([this] { readDnsChoice(); });
    guarded([this] { openBanners(); });
}

void Tfrmmain::setLineLabel() {
    linelabel->setText(loc(QStringLiteral("Line:"), QStringLiteral("当前节点：")) +
                       IPAddrTxt->currentText());
}

void Tfrmmain::readDnsChoice() {
    strings4 reg;
    reg.setroot(kCurrentUser);
    reg.openkey(kUserKey, false);
    reg.setname(QStringLiteral("selectdnsindex"));
    cs().seldnsindex = reg.readstring();
    if (!cs().seldnsindex.isEmpty() && cs().seldnsindex != QStringLiteral("1")) {
        reg.setname(QStringLiteral("selectdnsvalue"));
        cs().seldnsvalue = reg.readstring();
    } else {
        cs().seldnsvalue.clear();
    }
}

void Tfrmmain::openBanners() {
    const QString base =
        QStringLiteral("http://") + cs().mainhost + QStringLiteral("/vemoipclient/");
    web1->navigate(base + QStringLiteral("maintop.htm"));
    web2->navigate(base + QStringLiteral("news.htm"));
}

// ---- commands
// ------------------------------------------------------------------------------------

void Tfrmmain::N1Click() {
    if (!cs().env.prompts) return;
    cs().env.prompts->message(
        this, platform::PromptIcon::None, loc(QStringLiteral("About"), QStringLiteral("关于")),
        loc(QStringLiteral("Vemo IP Client v8.1"), QStringLiteral("塔沃加速器 v8.1")));
}

void Tfrmmain::N3Click() {
    if (!cs().env.desktop || !cs().env.service) return;
    cs().env.desktop->openUrl(QStringLiteral("http://") + cs().env.service->recharge);
}

void Tfrmmain::N7Click() {
    if (cs().isconnected) runHook(hooks.btn_disconnClick);
    requestClose();
}

void Tfrmmain::N9Click() {
    restoreFromTray();
}

void Tfrmmain::restoreFromTray() {
    showNormal();
    raise();
    activateWindow();
}

void Tfrmmain::minimizeToTray() {
    if (RzTrayIcon1->available())
        hide();
    else
        showMinimized();
}

void Tfrmmain::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only an Enter meant for the window itself; controls with focus keep their own Enter.
    QWidget* focus = QApplication::focusWidget();
    const bool toWindow = focus == nullptr || focus == this || focus == centralWidget();
    if (enter && toWindow) {
        runHook(hooks.btn_connClick);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void Tfrmmain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && RzTrayIcon1->enabled() &&
        RzTrayIcon1->available())
        hide();
}

void Tfrmmain::delayms(quint32 ms) {
    cs().env.clock->wait(ms);
}

// ---- close and exit
// ------------------------------------------------------------------------------

void Tfrmmain::requestClose() {
    if (!FormCloseQuery()) return;
    FormClose();
    hide();
}

void Tfrmmain::closeEvent(QCloseEvent* event) {
    if (closing_ || !FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

bool Tfrmmain::FormCloseQuery() {
    if (!cs().isconnected || !cs().env.prompts) return true;
    const platform::PromptButton answer = cs().env.prompts->message(
        this, platform::PromptIcon::Question, apptitle(),
        loc(QStringLiteral("Network is connected, are you sure you want to close it?"),
            QStringLiteral("VPN正在连接,关闭将断开VPN连接,您确定要关闭吗")),
        {platform::PromptButton::Yes, platform::PromptButton::No});
    if (answer == platform::PromptButton::Yes) return true;
    showMinimized();
    return false;
}

void Tfrmmain::FormClose() {
    if (closing_) return;
    closing_ = true;
    if (cs().loginok) guarded([this] { saveLineChoice(); });
    runHook(hooks.releaseHotkey);
    cs().batchtesting = false;
    runHook(hooks.exitroutes);
    runHook(hooks.hangupvpn);
    guarded([this] { RzTrayIcon1->setEnabled(false); });
    guarded([this] { deleteRouteScripts(); });
    runHook(hooks.releaseRasComponents);
    if (hooks.terminate)
        hooks.terminate(0);
    else
        terminateProcess(0);
}

void Tfrmmain::saveLineChoice() {
    strings4 reg;
    reg.setroot(kLocalMachine);
    reg.openkey(kMachineKey, true);
    reg.setname(QStringLiteral("AREACombobox2"));
    reg.writestring(QString::number(AreaTxt2->currentIndex()));
    reg.setname(QStringLiteral("IPCombobox2"));
    reg.writestring(QString::number(IPAddrTxt->currentIndex()));
}

void Tfrmmain::deleteRouteScripts() {
    const QString dir = cs().env.programDir;
    if (dir.isEmpty()) return;
    for (const char* name : {"delroute.bat", "route.bat"}) {
        const QString path = QDir(dir).filePath(QString::fromLatin1(name));
        if (QFile::exists(path)) QFile::remove(path);
    }
}

void Tfrmmain::terminateProcess(int code) {
    // Ends at once, like the exit of the window's close handler: nothing else runs afterwards.
    std::fflush(nullptr);
    std::_Exit(code);
}

void Tfrmmain::showRegisterDialog() {
    if (hooks.showRegisterDialog) hooks.showRegisterDialog();
}

void Tfrmmain::enableVersionCheck() {
    if (vercheck) vercheck->setEnabled(true);
}

void Tfrmmain::showSignedIn(const QString& userText, const QString& statusText) {
    // The user text carries the server's reply: shown as it came, never as markup.
    userlabel->setTextFormat(Qt::PlainText);
    userlabel->setText(userText);
    statuslabel->setText(statusText);
}

void Tfrmmain::resetRouteMode() {
    routetype->setCurrentIndex(0);
}

void Tfrmmain::loadLineList(const QString& user) {
    // An empty reply gives an empty list.
    cs().lineini = downloadLineList(LineListRequest::Login, cs().viewstr, user).store;
}

}  // namespace vemo
