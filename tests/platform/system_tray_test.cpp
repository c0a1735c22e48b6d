// The tray icon: its looks follow the connection, and on a real X display a tray that comes up
// after the client still gets the icon, and one that goes takes it along, whether the tray is
// an XEmbed panel or a StatusNotifierWatcher on the session bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QImage>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/tray/tray.h"
#include "support/main_window_fixture.h"
#include "support/private_bus.h"
#include "support/x_session.h"

namespace vemo {
namespace {

QImage shownImage(const QSystemTrayIcon& icon, int size) {
    return icon.icon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage drawing(const char* state, int size) {
    return QImage(QStringLiteral(":/icons/tray-%1-%2.png").arg(QLatin1String(state)).arg(size))
        .convertToFormat(QImage::Format_ARGB32);
}

TEST(SystemTray, TheIconShowsWhetherTheTunnelIsUp) {
    QObject owner;
    platform::Tray* tray = platform::createSystemTray(&owner);
    const QSystemTrayIcon* icon = tray->findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    ASSERT_FALSE(drawing("connected", 22).isNull()) << "the drawings are not in the resources";
    ASSERT_NE(drawing("connected", 22), drawing("disconnected", 22));
    EXPECT_EQ(shownImage(*icon, 22), drawing("disconnected", 22)) << "a new icon says: not up";

    const struct {
        bool connected;
        const char* state;
    } steps[] = {
        {true, "connected"}, {true, "connected"}, {false, "disconnected"}, {true, "connected"}};
    tray->setHint(QStringLiteral("塔沃加速器 v8.1"));
    for (const auto& step : steps) {
        tray->setConnected(step.connected);
        for (const int size : {16, 22, 32, 64})
            EXPECT_EQ(shownImage(*icon, size), drawing(step.state, size))
                << step.state << " at " << size << " px";
        EXPECT_EQ(tray->hint(), QStringLiteral("塔沃加速器 v8.1")) << "the looks leave the hint";
    }
}

TEST(SystemTrayOnX, TheIconAppearsWhenThePanelStartsAfterTheClient) {
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
        GTEST_SKIP() << "needs a tray host: trayer is not installed (package trayer)";
    VEMO_RUN_UNDER_X();
    QObject owner;
    platform::Tray* tray = platform::createSystemTray(&owner);
    tray->setEnabled(true);
    EXPECT_FALSE(tray->available());
    EXPECT_FALSE(tray->shown());

    auto panel = std::make_unique<test::TrayHost>();
    ASSERT_TRUE(panel->start());
    EXPECT_TRUE(test::waitUntil([&] { return tray->shown(); }, 20000));

    panel.reset();  // the panel quits: no icon to click any more
    EXPECT_TRUE(test::waitUntil([&] { return !tray->shown(); }, 20000));
    test::TrayHost restarted;
    ASSERT_TRUE(restarted.start());
    EXPECT_TRUE(test::waitUntil([&] { return tray->shown(); }, 20000));

    tray->setEnabled(false);
    EXPECT_FALSE(tray->shown());
}

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// What the watcher was told, read by the test while the watcher's thread writes it.
struct WatcherRecord {
    mutable std::mutex mutex;
    QStringList items;

    void add(const QString& item) {
        std::lock_guard lock(mutex);
        items << item;
    }
    QStringList read() const {
        std::lock_guard lock(mutex);
        return items;
    }
};

// The watcher's object: a host is registered, and the items that register are kept.
class WatcherObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
  public:
    explicit WatcherObject(WatcherRecord& record) : record_(record) {}
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return record_.read(); }

  public slots:
    void RegisterStatusNotifierItem(const QString& item) { record_.add(item); }
    void RegisterStatusNotifierHost(const QString&) {}

  private:
    WatcherRecord& record_;
};

// org.kde.StatusNotifierWatcher as a panel runs it, on a thread of its own: Qt asks it with
// blocking calls from the test's thread.
class WatcherStandIn : public QThread {
  public:
    explicit WatcherStandIn(QString busAddress) : busAddress_(std::move(busAddress)) {
        start();
        test::waitUntil([this] { return ready_ || isFinished(); }, 10000);
    }
    ~WatcherStandIn() override {
        quit();
        wait();
    }
    bool ok() const { return ready_; }
    QStringList items() const { return record_.read(); }

  protected:
    void run() override {
        const QString name = QStringLiteral("watcher-stand-in-%1").arg(quintptr(this));
        {
            QDBusConnection bus = QDBusConnection::connectToBus(busAddress_, name);
            WatcherObject object(record_);
            if (bus.registerObject(
                    QStringLiteral("/StatusNotifierWatcher"), &object,
                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
                bus.registerService(kWatcherService)) {
                ready_ = true;
                exec();
            }
            bus.unregisterService(kWatcherService);
            bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        }
        QDBusConnection::disconnectFromBus(name);
    }

  private:
    QString busAddress_;
    std::atomic<bool> ready_{false};
    WatcherRecord record_;
};

TEST(SystemTrayOnX, TheIconFollowsAStatusNotifierWatcherThatComesAndGoes) {
    VEMO_RUN_UNDER_X();
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "needs dbus-daemon (package dbus-daemon)";
    // Qt puts its icon on the session bus it finds in the environment when first asked: this
    // child of the test has asked nothing yet, so the private bus becomes its session bus.
    test::PrivateBus bus;
    ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    auto watcher = std::make_unique<WatcherStandIn>(bus.address());
    ASSERT_TRUE(watcher->ok()) << "the stand-in watcher did not start";
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    ASSERT_TRUE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kWatcherService))
        << "the session bus was opened before the test could choose it";

    QObject owner;
    platform::Tray* tray = platform::createSystemTray(&owner);
    EXPECT_TRUE(tray->available());
    tray->setEnabled(true);
    EXPECT_TRUE(test::waitUntil([&] { return tray->shown(); }, 20000));
    EXPECT_TRUE(test::waitUntil([&] { return !watcher->items().isEmpty(); }, 20000))
        << "the icon never registered with the watcher";

    watcher.reset();  // the panel quits
    EXPECT_TRUE(test::waitUntil([&] { return !tray->shown(); }, 20000));
    EXPECT_FALSE(tray->available());
    watcher = std::make_unique<WatcherStandIn>(bus.address());
    ASSERT_TRUE(watcher->ok()) << "the stand-in watcher did not start again";
    EXPECT_TRUE(test::waitUntil([&] { return tray->shown(); }, 20000));
    EXPECT_TRUE(test::waitUntil([&] { return !watcher->items().isEmpty(); }, 20000))
        << "the icon was not registered with the new watcher";

    tray->setEnabled(false);
    EXPECT_FALSE(tray->shown());
}

}  // namespace
}  // namespace vemo

#include "system_tray_test.moc"
