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
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStringListModel>
#include <QToolBox>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>

#include "account/login_dialog.h"
#include "app/caption_fit.h"
#include "app/client_session.h"
#include "app/elided_label.h"
#include "app/hint_timing.h"
#include "app/window_commands.h"
#include "core/banner_view.h"
#include "core/client_context.h"
#include "core/dns_choice.h"
#include "core/localization.h"
#include "core/registry_cursor.h"
#include "core/service_settings.h"
#include "core/web_page.h"
#include "core/widget_placement.h"
#include "lines/line_list_download.h"
#include "lines/line_store.h"
#include "lines/line_tree_view.h"
#include "lines/stored_names.h"
#include "platform/clock/clock.h"
#include "platform/prompts/prompts.h"
#include "platform/tray/tray.h"

namespace vemo {

namespace {

Q_LOGGING_CATEGORY(windowLog, "vemoipclient.window")

constexpr int kClientWidth = 693;
constexpr int kClientHeight = 488;
// Controls that the window carries but never shows sit in a column right of the client area.
constexpr int kOutsideX = 800;
// Room kept between two controls a larger font moved next to each other.
constexpr int kColumnGap = 6;

// Start-up, first show and exit go on with the next step when one fails; the failure is
// reported with the step's name, never swallowed.
template <typename F>
void guarded(const char* stepName, F&& step) {
    try {
        step();
    } catch (const std::exception& error) {
        qCWarning(windowLog, "%s failed: %s", stepName, error.what());
    } catch (...) {
        qCWarning(windowLog, "%s failed with an unknown exception", stepName);
    }
}

void runHook(const char* hookName, const std::function<void()>& hook) {
    if (hook) guarded(hookName, hook);
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w = 60,
              int h = 16) {
    auto* created = place(new QLabel(text, parent), name, x, y, w, h);
    // Labels carry server replies and line names: never interpret them as markup.
    created->setTextFormat(Qt::PlainText);
    return created;
}

// A label of the status strip, whose texts change all the time: one too long for its room is
// cut short rather than run under its neighbour.
QLabel* stripLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w) {
    auto* created = place(new ElidedLabel(text, parent), name, x, y, w, 16);
    // Labels carry server replies and line names: never interpret them as markup.
    created->setTextFormat(Qt::PlainText);
    return created;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, int x, int y, int w,
                    int h) {
    return place(new QPushButton(text, parent), name, x, y, w, h);
}

void makeBold(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

}  // namespace

MainWindow::MainWindow(ClientSession& session, QWidget* parent)
    : QMainWindow(parent), session_(session) {
    setObjectName(QStringLiteral("frmmain"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(session_.context.ui.title);
    buildClientArea();
    buildMenus();
    buildCommands();
    buildTimers();
    trayIcon = platform::createSystemTray(this);
    trayIcon->setObjectName(QStringLiteral("RzTrayIcon1"));
    trayIcon->setMenu(trayMenu);
    connectCommands();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A language chosen before the window existed still applies to it. The captions are fitted
    // to the font when the window is polished, before it is first shown: the login dialog comes
    // first, and measuring every caption would hold it up.
    if (session_.context.ui.language != Language::Unchosen) applyLanguage();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildClientArea() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("clientarea"));
    central->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(central);

    topBanner = place(new BannerView(central), "web1", 3, 1, 687, 75);
    buildLineChoiceGroup();
    connectButton = button(central, "btn_conn", QStringLiteral("连 接"), 24, 175, 120, 35);
    makeBold(connectButton);
    disconnectButton = button(central, "btn_disconn", QStringLiteral("断 开"), 172, 175, 120, 35);
    makeBold(disconnectButton);
    disconnectButton->setEnabled(false);
    sideBanner = place(new BannerView(central), "web2", 3, 224, 307, 228);
    lineNameEdit = place(new QLineEdit(central), "linenametxt", 316, 84, 308, 20);
    lineSearchButton = button(central, "linenamesearch", QStringLiteral("搜索"), 636, 82, 50, 22);

    lineTree = place(new QTreeView(central), "vt1", 316, 109, 375, 342);
    lineTree->setRootIsDecorated(false);
    lineTree->setModel(new QStandardItemModel(0, 4, lineTree));
    const QString designedColumns[] = {QStringLiteral("线路名称"), QStringLiteral("延时(ms)"),
                                       QStringLiteral("在线率"), QStringLiteral("L2TP")};
    for (int column = 0; column < 4; ++column)
        setCaption(lineTree, column, designedColumns[column]);
    lineTree->setContextMenuPolicy(Qt::CustomContextMenu);

    buildStatusPanel();
    twinConnectButton = button(central, "btn_conn2", QStringLiteral("l2tp"), 229, 180, 60, 25);
    twinConnectButton->setVisible(false);
    loadRoutesButton = button(central, "sButton1", QStringLiteral("加载路由表"), 24, 140, 100, 25);
    loadRoutesButton->setVisible(false);
    deleteRoutesButton =
        button(central, "sButton2", QStringLiteral("删除路由表"), 172, 140, 100, 25);
    deleteRoutesButton->setVisible(false);
    buildHiddenControls();
}

void MainWindow::buildLineChoiceGroup() {
    lineChoiceGroup = place(new QGroupBox(centralWidget()), "GroupBox2", 3, 77, 308, 84);
    areaCaption = label(lineChoiceGroup, "sLabel2", QStringLiteral("地区："), 6, 12, 40);
    lineCaption = label(lineChoiceGroup, "sLabel3", QStringLiteral("线路："), 6, 37, 40);
    protocolCaption = label(lineChoiceGroup, "sLabel4", QStringLiteral("协议："), 6, 62, 40);
    areaCombo = place(new QComboBox(lineChoiceGroup), "AreaTxt2", 48, 9, 175, 20);
    lineCombo = place(new QComboBox(lineChoiceGroup), "IPAddrTxt", 48, 34, 175, 20);
    // An area's lines arrive as one list (see the catalogue): a list model takes them at once.
    lineCombo->setModel(new QStringListModel(lineCombo));
    batchTestButton =
        button(lineChoiceGroup, "btn_speed", QStringLiteral("批量测速"), 229, 8, 72, 21);
    singleTestButton = button(lineChoiceGroup, "cesu", QStringLiteral("单个测速"), 229, 33, 72, 21);

    const QString protocolHint =
        QStringLiteral("PPTP和L2TP两种连接协议，若一种协议连接不上，请换另一种协议连接");
    pptpRadio =
        place(new QRadioButton(QStringLiteral("PPTP"), lineChoiceGroup), "rb_pptp", 45, 61, 52, 17);
    pptpRadio->setToolTip(protocolHint);
    l2tpRadio =
        place(new QRadioButton(QStringLiteral("L2TP"), lineChoiceGroup), "rb_lp2p", 99, 61, 52, 17);
    l2tpRadio->setToolTip(protocolHint);
    l2tpRadio->setChecked(true);
    encryptionCheck = place(new QCheckBox(QStringLiteral("增加加密"), lineChoiceGroup),
                            "sCheckBox1", 157, 61, 80, 17);
    encryptionCheck->setToolTip(QStringLiteral("对连接数据进行128位加密，若连接不上请取消此项"));

    routeModeCombo = place(new QComboBox(lineChoiceGroup), "routetype", 48, 58, 175, 20);
    routeModeCombo->addItem(QStringLiteral("全局加速"));
    routeModeCombo->setVisible(false);
    modeCaption = label(lineChoiceGroup, "sLabel5", QStringLiteral("模式："), 6, 62, 40);
    modeCaption->setVisible(false);
}

void MainWindow::buildStatusPanel() {
    statusPanel = place(new QFrame(centralWidget()), "Panel1", 3, 452, 688, 38);
    statusPanel->setFrameShape(QFrame::StyledPanel);
    statusLabel = stripLabel(statusPanel, "statuslabel", QStringLiteral("未连接"), 6, 5, 210);
    protocolLabel =
        stripLabel(statusPanel, "protocollabel", QStringLiteral("连接方式：PPTP"), 6, 23, 210);
    lineLabel = stripLabel(statusPanel, "linelabel", QString(), 223, 5, 200);
    localAddressLabel = stripLabel(statusPanel, "localiplabel", QString(), 223, 23, 200);
    trafficLabel = stripLabel(statusPanel, "datalabel", QString(), 430, 4, 252);
    trafficLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    userLabel = stripLabel(statusPanel, "userlabel", QString(), 430, 23, 252);
    userLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusStripFit_ = new StatusStripFit(statusPanel, kClientHeight - statusPanel->y());
}

void MainWindow::fitCaptionsToFont() {
    fitCaptions(centralWidget());
    fitTextFields(centralWidget());
    keepGroupRowsApart();
    keepButtonsOffCombos();
    wrapProtocolRow();
    keepConnectButtonsBelowGroup();
    keepBannerBelowButtons();
    // The tree (and the search row above it) grows when its captions need more than its width.
    widenClientArea(lineNameEdit->geometry().right(), fitLineColumns(lineTree));
    fitSearchRow();
    fitLineColumns(lineTree);
    statusStripFit_->refit();
}

void MainWindow::widenClientArea(int x, int by) {
    if (by <= 0) return;
    QWidget* area = centralWidget();
    openStrip(area, x, by);
    area->setFixedSize(area->width() + by, area->height());
}

// A test button grown for its caption moved back inside the group over its line's combo box:
// the group (and with it the left column) grows instead, the combo boxes keep their widths and
// the buttons stand right of them, as far inside the group's edge as designed.
void MainWindow::keepButtonsOffCombos() {
    constexpr int kGroupRightMargin = 7;
    const std::pair<QComboBox*, QPushButton*> rows[] = {{areaCombo, batchTestButton},
                                                        {lineCombo, singleTestButton}};
    int needed = lineChoiceGroup->width();
    for (const auto& [combo, button] : rows)
        needed = std::max(needed, combo->geometry().right() + 1 + kColumnGap + button->width() +
                                      kGroupRightMargin);
    // The left column ends with the news banner; the group reaches just past it.
    widenClientArea(sideBanner->geometry().right(), needed - lineChoiceGroup->width());
    for (const auto& [combo, button] : rows)
        button->move(combo->geometry().right() + 1 + kColumnGap, button->y());
}

// Rows of the line choice group that grew taller with the font move down, and the group grows
// to hold them.
void MainWindow::keepGroupRowsApart() {
    constexpr int kBottomPadding = 6;
    const int bottom = separateRows(lineChoiceGroup) + 1 + kBottomPadding;
    if (bottom > lineChoiceGroup->height())
        lineChoiceGroup->resize(lineChoiceGroup->width(), bottom);
}

void MainWindow::keepConnectButtonsBelowGroup() {
    const int below = lineChoiceGroup->geometry().bottom() + 4;
    for (QWidget* button :
         {static_cast<QWidget*>(connectButton), static_cast<QWidget*>(disconnectButton)})
        if (button->y() < below) button->move(button->x(), below);
}

// The search row spans the tree: a search button grown for its caption ends where the tree
// ends, the edit ends before the button, and the tree starts below the row with its bottom kept.
void MainWindow::fitSearchRow() {
    QRect search = lineSearchButton->geometry();
    search.moveRight(std::min(search.right(), lineTree->geometry().right()));
    lineSearchButton->setGeometry(search);
    QRect edit = lineNameEdit->geometry();
    edit.setRight(std::min(edit.right(), search.left() - kColumnGap - 1));
    lineNameEdit->setGeometry(edit);
    const int rowBottom = std::max(edit.bottom(), search.bottom());
    QRect tree = lineTree->geometry();
    if (tree.top() > rowBottom + 2) return;
    tree.setTop(rowBottom + 3);
    lineTree->setGeometry(tree);
}

// The news banner starts below the connect buttons, which may have moved down or grown for a
// larger font; its bottom stays on the status strip.
void MainWindow::keepBannerBelowButtons() {
    const int buttonsBottom =
        std::max(connectButton->geometry().bottom(), disconnectButton->geometry().bottom());
    QRect banner = sideBanner->geometry();
    if (banner.top() > buttonsBottom + kColumnGap) return;
    banner.setTop(buttonsBottom + kColumnGap + 1);
    sideBanner->setGeometry(banner);
}

// The protocol row holds its caption, both protocol buttons and the encryption box. Where the
// four do not fit the group's width (English at 10 pt and up), the encryption box goes to a row
// of its own under the protocol buttons; the group grows by that row.
void MainWindow::wrapProtocolRow() {
    constexpr int kGap = 4;
    QRect box = encryptionCheck->geometry();
    const QRect l2tp = l2tpRadio->geometry();
    const int captionEnd =
        box.left() +
        QFontMetrics(encryptionCheck->font()).horizontalAdvance(encryptionCheck->text()) + 20;
    const bool fits =
        box.left() > l2tp.right() && captionEnd <= lineChoiceGroup->contentsRect().right();
    if (fits || box.top() > l2tp.bottom()) return;
    box.moveTopLeft(QPoint(pptpRadio->x(), l2tp.bottom() + kGap));
    box.setRight(std::min(lineChoiceGroup->contentsRect().right(),
                          box.left() + std::max(box.width(), captionEnd - box.left())));
    encryptionCheck->setGeometry(box);
    const int groupBottom = box.bottom() + kGap + 2;
    if (groupBottom > lineChoiceGroup->height())
        lineChoiceGroup->resize(lineChoiceGroup->width(), groupBottom);
}

void MainWindow::buildHiddenControls() {
    QWidget* area = centralWidget();
    int y = 0;
    auto nextRow = [&y](int height) {
        const int top = y;
        y += height + 2;
        return top;
    };

    hiddenStatusBar = place(new QStatusBar(area), "StatusBar1", kOutsideX, nextRow(20), 400, 20);
    hiddenStatusBar->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        hiddenStatusPanels[i] = new QLabel(hiddenStatusBar);
        hiddenStatusPanels[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        hiddenStatusPanels[i]->setTextFormat(Qt::PlainText);
        hiddenStatusBar->addWidget(hiddenStatusPanels[i], 1);
    }
    areaBar = place(new QToolBox(area), "sb", kOutsideX, nextRow(120), 150, 120);
    hiddenAreaCombo = place(new QComboBox(area), "AreaTxt", kOutsideX, nextRow(20), 150, 20);
    gameCombo = place(new QComboBox(area), "com_game", kOutsideX, nextRow(20), 150, 20);
    poolPanel = place(new QFrame(area), "pan_button", kOutsideX, nextRow(40), 200, 40);
    poolStatusLabel = label(poolPanel, "lbl_info", QString(), 4, 4, 190);
    relayButton =
        button(area, "btn_zz", QStringLiteral("启用中转(&Z)"), kOutsideX, nextRow(25), 100, 25);
    speedLabel = label(area, "LabelSpeed", QString(), kOutsideX, nextRow(16), 150);
    sentLabel = label(area, "LabelDataXmit", QString(), kOutsideX, nextRow(16), 150);
    receivedLabel = label(area, "LabelDataRecv", QString(), kOutsideX, nextRow(16), 150);
    connectionNameLabel = label(area, "connname", QString(), kOutsideX, nextRow(16), 150);
    clientAddressLabel = label(area, "clientip", QString(), kOutsideX, nextRow(16), 150);
    serverAddressLabel = label(area, "serverip", QString(), kOutsideX, nextRow(16), 150);
    accelerationCaption =
        label(area, "sLabel1", QStringLiteral("加速方式："), kOutsideX, nextRow(16), 150);
    spareLabelA = label(area, "Label1", QString(), kOutsideX, nextRow(16), 150);
    spareLabelB = label(area, "Label2", QString(), kOutsideX, nextRow(16), 150);
    accountGroup = place(new QGroupBox(QStringLiteral("帐户信息"), area), "GroupBox1", kOutsideX,
                         nextRow(50), 200, 50);
    validityLabel = label(accountGroup, "Lab_card", QStringLiteral("有效时间:"), 8, 20, 180);
    accountStatusBar = place(new QStatusBar(area), "sb001", kOutsideX, nextRow(20), 200, 20);
    accountStatusBar->setSizeGripEnabled(false);
    spareButton = button(area, "Button1", QString(), kOutsideX, nextRow(25), 75, 25);
}

void MainWindow::buildMenus() {
    QMenuBar* mainMenu = menuBar();
    mainMenu->setObjectName(QStringLiteral("mm1"));
    accountMenu = mainMenu->addMenu(QStringLiteral("帐户管理"));
    accountMenu->setObjectName(QStringLiteral("N2"));
    helpMenu = mainMenu->addMenu(QStringLiteral("常见问题"));
    helpMenu->setObjectName(QStringLiteral("H1"));
    helpMenu->menuAction()->setVisible(false);
    refreshMenu = mainMenu->addMenu(QStringLiteral("刷新线路"));
    refreshMenu->setObjectName(QStringLiteral("O1"));
    trayMenu = new QMenu(this);
    trayMenu->setObjectName(QStringLiteral("taskmenu1"));
    lineMenu = new QMenu(this);
    lineMenu->setObjectName(QStringLiteral("linemenu"));
}

QWidget* MainWindow::commandContainer(CommandMenu menu) const {
    switch (menu) {
        case CommandMenu::Account:
            return accountMenu;
        case CommandMenu::Help:
            return helpMenu;
        case CommandMenu::Refresh:
            return refreshMenu;
        case CommandMenu::MenuBar:
            return menuBar();
        case CommandMenu::Tray:
            return trayMenu;
        case CommandMenu::Line:
            return lineMenu;
    }
    return nullptr;
}

// The menu bar's own items follow its menus, which buildMenus added before.
void MainWindow::buildCommands() {
    for (const WindowCommand& command : windowCommands()) {
        QWidget* container = commandContainer(command.menu);
        auto* item = new QAction(commandCaption(command, Language::Unchosen), container);
        item->setObjectName(QString::fromLatin1(command.objectName));
        item->setVisible(command.visible);
        container->addAction(item);
        commandActions_.push_back(item);
        if (command.member) this->*command.member = item;
    }
}

QAction* MainWindow::action(CommandId id) const {
    return commandActions_.at(static_cast<std::size_t>(id));
}

void MainWindow::buildTimers() {
    platform::Clock* clock = session_.context.env.clock;
    auto timer = [this, clock](const char* name, int intervalMs) {
        return clock->createTimer(this, QString::fromLatin1(name), intervalMs);
    };
    firstShowTimer = timer("mainshow", 1000);
    resortTimer = timer("Timer1", 2000);
    versionCheckTimer = timer("vercheck", 15000);
    spareStatusTimerA = timer("statuscheck1", 4000);
    spareStatusTimerB = timer("statuscheck2", 16000);
    spareZombieTimerA = timer("zombiecheck", 2000);
    spareZombieTimerB = timer("zombiecheck2", 15000);
}

std::function<void()> MainWindow::guardedHook(const char* name,
                                              std::function<void()> Hooks::*member) {
    return [this, name, member] { runHook(name, hooks.*member); };
}

void MainWindow::connectCommands() {
    connect(firstShowTimer, &platform::Timer::timeout, this, &MainWindow::firstShowTick);
    connectMenuCommands();
    connect(lineTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { lineMenu->popup(lineTree->viewport()->mapToGlobal(pos)); });
    connect(trayIcon, &platform::Tray::leftClicked, this, &MainWindow::restoreFromTray);
}

void MainWindow::connectMenuCommands() {
    for (const WindowCommand& command : windowCommands()) {
        QAction* item = action(command.id);
        if (command.hook) {
            connect(item, &QAction::triggered, this,
                    [this, &command] { runHook(command.hookName, hooks.*command.hook); });
        } else if (command.method) {
            connect(item, &QAction::triggered, this, command.method);
        }
    }
}

void MainWindow::captionCommands(Language language) {
    for (const WindowCommand& command : windowCommands())
        if (command.en) action(command.id)->setText(commandCaption(command, language));
}

void MainWindow::applyLanguage() {
    const Language language = session_.context.ui.language;
    if (hooks.languageChanged) hooks.languageChanged(language);
    if (language == Language::Unchosen) return;
    setWindowTitle(titleForLanguage(language));
    applyCaptions(this, mainCaptions(), language);
    captionCommands(language);
    if (testAttribute(Qt::WA_WState_Polished)) fitCaptionsToFont();
}

// ---- start-up --------------------------------------------------------------------------------

void MainWindow::initialize() {
    runHook("loadiphlpapi", hooks.loadIpHelper);
    setWindowTitle(session_.context.ui.title);
    guarded("login", [this] {
        if (hooks.runLogin)
            hooks.runLogin();
        else
            showLoginDialog();
    });
    runHook("createRasComponents", hooks.createRasComponents);
    if (!session_.account.loginOk) {
        requestClose();
        return;
    }
    guarded("trayIcon", [this] {
        trayIcon->setEnabled(true);
        trayIcon->setHint(windowTitle());
        trayIcon->setConnected(false);
    });
    runHook("sizeRouteLists", hooks.sizeRouteLists);
    guarded("applyHintTiming", [this] { applyHintTiming(); });
}

void MainWindow::showLoginDialog() {
    LoginDialog dialog(session_.context, this);
    if (hooks.setupLoginDialog) hooks.setupLoginDialog(dialog);
    dialog.restoreChoices();
    activeLoginDialog = &dialog;
    dialog.exec();
    activeLoginDialog = nullptr;
}

void MainWindow::createFurtherWindows() {
    guarded("second login dialog", [this] {
        LoginDialog second(session_.context, this);
        if (hooks.setupLoginDialog) hooks.setupLoginDialog(second);
        second.restoreChoices();
    });
    runHook("createSpeedTestDialog", hooks.createSpeedTestDialog);
    runHook("createSettingsDialog", hooks.createSettingsDialog);
}

void MainWindow::applyHintTiming() {
    installHintTiming();
    for (QWidget* widget : {static_cast<QWidget*>(pptpRadio), static_cast<QWidget*>(l2tpRadio),
                            static_cast<QWidget*>(encryptionCheck)})
        widget->setToolTipDuration(kHintHideMs);
}

// ---- show and first-show work ------------------------------------------------------------------

bool MainWindow::event(QEvent* event) {
    // Sent once, after the style has set every control's font.
    if (event->type() == QEvent::Polish) fitCaptionsToFont();
    return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show: a window brought back from the tray must not read the DNS servers
    // again (the tunnel's may be on the adapter by then), reset the DNS state or refill the lists.
    if (event->spontaneous() || !firstShow.isEmpty()) return;
    centreOnScreen(this);
    firstShow = QStringLiteral("2");
    firstShowTimer->setEnabled(true);
}

void MainWindow::firstShowTick() {
    // Settled before the work runs: the work waits with the event loop serving, and a second
    // tick meanwhile must not start it again.
    const bool due = firstShow == QStringLiteral("2");
    firstShow = QStringLiteral("1");
    firstShowTimer->setEnabled(false);
    if (due) firstShowWork();
}

void MainWindow::firstShowWork() {
    if (hooks.fillCatalogue) {
        bool filled = false;
        guarded("fillCatalogue", [&] { filled = hooks.fillCatalogue(); });
        if (!filled) runHook("selectFirstArea", hooks.selectFirstArea);
    }
    runHook("openFirstNode", hooks.openFirstNode);
    runHook("makesessiontokens", hooks.makeSessionTokens);
    guarded("setLineLabel", [this] { setLineLabel(); });
    if (hooks.getLocalDns) guarded("getlocaldns", [this] { hooks.getLocalDns(); });
    guarded("readDnsChoice", [this] {
        const QString servers = readDnsChoice();
        if (hooks.chooseDnsServers) hooks.chooseDnsServers(servers);
    });
    guarded("openBanners", [this] { openBanners(); });
}

void MainWindow::setLineLabel() {
    lineLabel->setText(
        session_.context.ui.text(QStringLiteral("Line:"), QStringLiteral("当前节点：")) +
        lineCombo->currentText());
}

QString MainWindow::readDnsChoice() {
    return storedDnsChoice(session_.context.env.registry);
}

void MainWindow::openBanners() {
    const QString base =
        QStringLiteral("http://") + session_.account.hosts.main + QStringLiteral("/vemoipclient/");
    topBanner->navigate(base + QStringLiteral("maintop.htm"));
    sideBanner->navigate(base + QStringLiteral("news.htm"));
}

// ---- commands
// ------------------------------------------------------------------------------------

void MainWindow::showAbout() {
    if (!session_.context.env.prompts) return;
    session_.context.env.prompts->message(
        this, platform::PromptIcon::None,
        session_.context.ui.text(QStringLiteral("About"), QStringLiteral("关于")),
        session_.context.ui.text(QStringLiteral("Vemo IP Client v8.1"),
                                 QStringLiteral("塔沃加速器 v8.1")));
}

void MainWindow::openRechargeSite() {
    if (!session_.context.env.service) return;
    openWebPage(session_.context, this,
                QStringLiteral("http://") + session_.context.env.service->recharge);
}

void MainWindow::exitFromTray() {
    if (session_.connection.connected) runHook("disconnectLine", hooks.disconnectLine);
    requestClose();
}

void MainWindow::showFromTray() {
    restoreFromTray();
}

void MainWindow::restoreFromTray() {
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::minimizeToTray() {
    // Hidden only while the icon is there to bring the window back.
    if (trayIcon->shown())
        hide();
    else
        showMinimized();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only an Enter meant for the window itself; controls with focus keep their own Enter.
    QWidget* focus = QApplication::focusWidget();
    const bool toWindow = focus == nullptr || focus == this || focus == centralWidget();
    if (enter && toWindow) {
        runHook("connectLine", hooks.connectLine);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayIcon->shown()) hide();
}

void MainWindow::delayMs(quint32 ms) {
    session_.context.env.clock->wait(ms);
}

// ---- close and exit
// ------------------------------------------------------------------------------

void MainWindow::requestClose() {
    if (!confirmClose()) return;
    runExitPath();
    hide();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closing_ || !confirmClose()) {
        event->ignore();
        return;
    }
    runExitPath();
    event->accept();
}

bool MainWindow::confirmClose() {
    if (!session_.connection.connected || !session_.context.env.prompts) return true;
    const platform::PromptButton answer = session_.context.env.prompts->message(
        this, platform::PromptIcon::Question, session_.context.ui.title,
        session_.context.ui.text(
            QStringLiteral("Network is connected, are you sure you want to close it?"),
            QStringLiteral("VPN正在连接,关闭将断开VPN连接,您确定要关闭吗")),
        {platform::PromptButton::Yes, platform::PromptButton::No});
    if (answer == platform::PromptButton::Yes) return true;
    showMinimized();
    return false;
}

void MainWindow::runExitPath() {
    if (closing_) return;
    closing_ = true;
    if (session_.account.loginOk) guarded("saveLineChoice", [this] { saveLineChoice(); });
    runHook("releaseHotkey", hooks.releaseHotkey);
    session_.lines.batchTesting = false;
    runHook("exitRoutes", hooks.exitRoutes);
    runHook("hangupvpn", hooks.hangUpVpn);
    guarded("trayIcon", [this] { trayIcon->setEnabled(false); });
    guarded("deleteRouteScripts", [this] { deleteRouteScripts(); });
    runHook("releaseRasComponents", hooks.releaseRasComponents);
    if (hooks.terminate)
        hooks.terminate(0);
    else
        terminateProcess(0);
}

void MainWindow::saveLineChoice() {
    // Before the lists were filled (or with an area that has no lines) there is no choice to
    // keep: the pair saved by an earlier run stays, rather than "-1" that restores nothing.
    if (areaCombo->currentIndex() < 0 || lineCombo->currentIndex() < 0) return;
    RegistryCursor reg(session_.context.env.registry);
    reg.setRoot(stored::machineRoot);
    reg.openKey(stored::machineKey, true);
    reg.setName(stored::lastArea);
    reg.writeString(QString::number(areaCombo->currentIndex()));
    reg.setName(stored::lastLine);
    reg.writeString(QString::number(lineCombo->currentIndex()));
}

void MainWindow::deleteRouteScripts() {
    const QString dir = session_.context.env.programDir;
    if (dir.isEmpty()) return;
    for (const char* name : {"delroute.bat", "route.bat"}) {
        const QString path = QDir(dir).filePath(QString::fromLatin1(name));
        if (QFile::exists(path)) QFile::remove(path);
    }
}

void MainWindow::terminateProcess(int code) {
    // Ends at once, like the exit of the window's close handler: nothing else runs afterwards.
    std::fflush(nullptr);
    std::_Exit(code);
}

QStringList MainWindow::Hooks::unsetNames() const {
    QStringList names;
    const auto check = [&names](bool set, const char* name) {
        if (!set) names.append(QLatin1String(name));
    };
    check(bool(loadIpHelper), "loadiphlpapi");
    check(bool(runLogin), "runLogin");
    check(bool(setupLoginDialog), "setupLoginDialog");
    check(bool(createRasComponents), "createRasComponents");
    check(bool(sizeRouteLists), "sizeRouteLists");
    check(bool(createSpeedTestDialog), "createSpeedTestDialog");
    check(bool(createSettingsDialog), "createSettingsDialog");
    check(bool(languageChanged), "languageChanged");
    check(bool(fillCatalogue), "fillCatalogue");
    check(bool(selectFirstArea), "selectFirstArea");
    check(bool(openFirstNode), "openFirstNode");
    check(bool(makeSessionTokens), "makesessiontokens");
    check(bool(getLocalDns), "getlocaldns");
    check(bool(chooseDnsServers), "chooseDnsServers");
    check(bool(connectLine), "connectLine");
    check(bool(disconnectLine), "disconnectLine");
    check(bool(showRegisterDialog), "showRegisterDialog");
    check(bool(showPasswordDialog), "showPasswordDialog");
    check(bool(showSettingsDialog), "showSettingsDialog");
    check(bool(statusCheck), "statuscheck");
    check(bool(dateCheck), "datecheck");
    check(bool(ipShowThread), "ipshowthread");
    check(bool(releaseHotkey), "releaseHotkey");
    check(bool(exitRoutes), "exitRoutes");
    check(bool(hangUpVpn), "hangupvpn");
    check(bool(releaseRasComponents), "releaseRasComponents");
    check(bool(terminate), "terminate");
    return names;
}

void MainWindow::showRegisterDialog() {
    if (hooks.showRegisterDialog) hooks.showRegisterDialog();
}

void MainWindow::enableVersionCheck() {
    if (versionCheckTimer) versionCheckTimer->setEnabled(true);
}

void MainWindow::showSignedIn(const QString& userText, const QString& statusText) {
    // The user text carries the server's reply: shown as it came, never as markup.
    userLabel->setTextFormat(Qt::PlainText);
    userLabel->setText(userText);
    statusLabel->setText(statusText);
}

void MainWindow::resetRouteMode() {
    routeModeCombo->setCurrentIndex(0);
}

void MainWindow::loadLineList(const QString& user) {
    // An empty reply gives an empty list, as does one too large to show; only the latter is
    // news to the user.
    session_.lines.store = downloadLineList(LineListRequest::Login, session_.account, user,
                                            session_.context.ui.language)
                               .store;
    if (session_.lines.store->oversized()) showLineListTooLarge(session_.context, this);
}

}  // namespace vemo
