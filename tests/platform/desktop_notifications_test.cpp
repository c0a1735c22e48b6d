// Desktop notifications on a private bus with a stand-in notification service that records
// what it is sent: the notice arrives as the balloon was given (its text as plain text, for
// the servers that read markup and for those that do not), a service that is missing costs
// the notices of that moment only, and balloons go there exactly when no tray shows the icon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QStandardPaths>
#include <QVariantMap>
#include <memory>

#include "platform/notify/desktop_notifications.h"
#include "platform/prompts/qt_prompts.h"
#include "platform/tray/tray.h"
#include "support/main_window_fixture.h"
#include "support/private_bus.h"
#include "support/x_session.h"

namespace vemo {
namespace {

using platform::PromptIcon;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// One recorded Notify call. The fields stand in the order of the call's arguments, because Notify
// fills them by position.
struct Notice {
    QString app;
    uint replaces = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

// org.freedesktop.Notifications with the capabilities it is given; it answers on the test's
// thread, so that a caller that waited for it would never see an answer.
class NotificationStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    NotificationStandIn(QDBusConnection bus, QStringList capabilities)
        : bus_(std::move(bus)), capabilities_(std::move(capabilities)) {}
    ~NotificationStandIn() override { stop(); }

    // The object is registered before the name: whoever sees the name appear can call it at once
    // and finds the object there. If the object can't be registered, the name is not asked for.
    bool start() {
        return bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
               bus_.registerService(kService);
    }
    void stop() {
        bus_.unregisterService(kService);
        bus_.unregisterObject(kPath);
    }

    QList<Notice> notices;
    // Counts the GetCapabilities calls, so that a test can tell a remembered answer from a new
    // question.
    int capabilityQuestions = 0;

  public slots:
    QStringList GetCapabilities() {
        ++capabilityQuestions;
        return capabilities_;
    }
    // The argument types make up the D-Bus signature susssasa{sv}i, by which the call finds this
    // slot; changing one of them makes the call miss it. The returned id is the number of notices
    // so far, so it starts at 1 and is never 0.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout) {
        notices.append({app, replaces, icon, summary, body, actions, hints, timeout});
        return uint(notices.size());
    }

  private:
    QDBusConnection bus_;
    QStringList capabilities_;
};

// A private bus with connections of their own for the service and the notifying side.
class NotificationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "needs dbus-daemon (package dbus-daemon)";
        ASSERT_TRUE(bus_.ok()) << bus_.error().toStdString();
    }
    // The service goes first, as its destructor still unregisters on its connection. The
    // connections are then dropped by name, since Qt keeps a named connection open until it is
    // told to disconnect. After a skipped SetUp both steps find nothing to do.
    void TearDown() override {
        service_.reset();
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    }

    // Qt finds connections by name across the whole process, so the counter is static and goes on
    // through all tests: the first could be notify-test-service-1, the next notify-test-client-2.
    // Two roles therefore never share a connection.
    QDBusConnection connection(const char* role) {
        static int made = 0;
        names_ << QStringLiteral("notify-test-%1-%2").arg(QLatin1String(role)).arg(++made);
        QDBusConnection bus = bus_.connect(names_.last());
        EXPECT_TRUE(bus.isConnected()) << role;
        return bus;
    }
    NotificationStandIn& startService(const QStringList& capabilities) {
        service_ = std::make_unique<NotificationStandIn>(connection("service"), capabilities);
        EXPECT_TRUE(service_->start()) << "the stand-in did not take its name";
        return *service_;
    }

    test::PrivateBus bus_;
    QStringList names_;
    std::unique_ptr<NotificationStandIn> service_;
};

TEST_F(NotificationsTest, ANoticeArrivesAsTheBalloonWasGivenWithItsTextAsPlainText) {
    // Holds the characters that markup gives a meaning to. Only a service that lists body-markup
    // may get them escaped; others would show the reader a literal &lt;. The quotes stay as they
    // are in both forms.
    const QString text = QStringLiteral("<b>线路 1</b> & \"2\" > 3");
    const struct {
        QStringList capabilities;
        PromptIcon icon;
        const char* iconName;
        QString body;
    } cases[] = {
        {{"body", "body-markup", "actions"},
         PromptIcon::Warning,
         "dialog-warning",
         QStringLiteral("&lt;b&gt;线路 1&lt;/b&gt; &amp; \"2\" &gt; 3")},
        {{"body"}, PromptIcon::Error, "dialog-error", text},
        {{}, PromptIcon::Information, "dialog-information", text},
        {{"body-markup"},
         PromptIcon::None,
         "vemoipclient",
         QStringLiteral("&lt;b&gt;线路 1&lt;/b&gt; &amp; \"2\" &gt; 3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capabilities.join(' ').toStdString());
        NotificationStandIn& service = startService(c.capabilities);
        // Each case has a new client as well as a new service, so no capabilities learned in one
        // case carry over to the next.
        platform::DesktopNotifications notifications(connection("client"));
        notifications.notify(QStringLiteral("塔沃加速器 v8.1"), text, c.icon, 7000);
        // Sent before the event loop has run, so the service can't yet have answered anything for
        // the first notice. Both must still arrive, in order, after a single capability question.
        // Its timeout of 0 must arrive as 0 and not be replaced by a default.
        notifications.notify(QStringLiteral("second"), QStringLiteral("x"), c.icon, 0);
        ASSERT_TRUE(test::waitUntil([&] { return service.notices.size() == 2; }))
            << "the service got " << service.notices.size() << " notices";
        const Notice& notice = service.notices.first();
        EXPECT_EQ(notice.app, QStringLiteral("vemoipclient"));
        // In the notification protocol 0 means a new notice; any other number would replace an
        // earlier one.
        EXPECT_EQ(notice.replaces, 0u);
        EXPECT_EQ(notice.icon, QLatin1String(c.iconName));
        EXPECT_EQ(notice.summary, QStringLiteral("塔沃加速器 v8.1"));
        EXPECT_EQ(notice.body, c.body);
        EXPECT_TRUE(notice.actions.isEmpty());
        EXPECT_EQ(notice.hints.value(QStringLiteral("desktop-entry")).toString(),
                  QStringLiteral("org.vemoipclient.client"));
        EXPECT_EQ(notice.timeout, 7000);
        EXPECT_EQ(service.notices.at(1).summary, QStringLiteral("second"));
        EXPECT_EQ(service.notices.at(1).timeout, 0);
        EXPECT_EQ(service.capabilityQuestions, 1) << "the capabilities are asked once";
        service_.reset();
    }
}

TEST_F(NotificationsTest, AMissingServiceCostsOnlyTheNoticesOfThatMoment) {
    // Kept in a variable because the test later asks the bus a question on this same connection,
    // and the order of messages holds only within one connection.
    QDBusConnection client = connection("client");
    platform::DesktopNotifications notifications(client);
    int unavailable = 0;
    QObject::connect(&notifications, &platform::DesktopNotifications::unavailable,
                     [&unavailable] { ++unavailable; });
    notifications.notify(QStringLiteral("nobody listens"), QStringLiteral("a"),
                         PromptIcon::Information, 5000);
    // The failure has to be in before a service starts, or the first notice might still reach it
    // and the count below would be wrong.
    ASSERT_TRUE(test::waitUntil([&] { return unavailable == 1; }))
        << "no answer about the missing service";

    NotificationStandIn& service = startService({QStringLiteral("body")});
    notifications.notify(QStringLiteral("now one does"), QStringLiteral("b"),
                         PromptIcon::Information, 5000);
    ASSERT_TRUE(test::waitUntil([&] { return !service.notices.isEmpty(); }))
        << "the service that came later got nothing";
    // Exactly one: the notice that found no service is dropped, not kept and delivered late.
    EXPECT_EQ(service.notices.size(), 1);
    EXPECT_EQ(service.notices.first().summary, QStringLiteral("now one does"));

    // A service that goes and comes back (another program, maybe with other capabilities)
    // is asked again.
    service_.reset();
    NotificationStandIn& restarted = startService({QStringLiteral("body-markup")});
    // The bus tells the client of the new owner before it answers the client's next call;
    // once that answer is in, the news waits in the client's event queue.
    ASSERT_TRUE(client.interface()->isServiceRegistered(kService).value());
    // Delivers the waiting news of the new owner. Without this turn of the loop, notify() would
    // still go by the capabilities of the service that is gone.
    QCoreApplication::processEvents();
    notifications.notify(QStringLiteral("again"), QStringLiteral("<i>c</i>"),
                         PromptIcon::Information, 5000);
    ASSERT_TRUE(test::waitUntil([&] { return !restarted.notices.isEmpty(); }))
        << "the restarted service got nothing";
    // The escaped text proves the new question: by the first service's answer, plain body,
    // <i>c</i> would have arrived unchanged.
    EXPECT_EQ(restarted.notices.first().body, QStringLiteral("&lt;i&gt;c&lt;/i&gt;"));
}

TEST_F(NotificationsTest, BalloonsThatNoTrayShowsBecomeDesktopNotifications) {
    NotificationStandIn& service = startService({QStringLiteral("body")});
    platform::QtPrompts prompts(connection("client"));
    QObject owner;
    platform::Tray* tray = platform::createSystemTray(&owner);
    // With a tray present the third case would put its balloon there, and the service would never
    // get three notices.
    ASSERT_FALSE(tray->available()) << "this test wants a desktop without a tray";
    const struct {
        const char* situation;
        bool trayGiven;
        bool trayEnabled;
    } cases[] = {{"no tray icon yet", false, false},
                 {"the icon is off", true, false},
                 {"the icon is on but no tray shows it", true, true}};
    for (const auto& c : cases) {
        prompts.setTray(c.trayGiven ? tray : nullptr);
        tray->setEnabled(c.trayEnabled);
        prompts.balloon(QLatin1String(c.situation), QStringLiteral("text"), PromptIcon::Warning,
                        3000);
    }
    ASSERT_TRUE(test::waitUntil([&] { return service.notices.size() == 3; }))
        << "the service got " << service.notices.size() << " of 3 notices";
    // The notices come in the order of the cases, as they were sent one after another on one
    // connection.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(service.notices.at(i).summary, QLatin1String(cases[i].situation));
        EXPECT_EQ(service.notices.at(i).body, QStringLiteral("text"));
        EXPECT_EQ(service.notices.at(i).timeout, 3000);
    }
}

// The balloon Qt shows beside an icon on an X tray, with its title and text, if one is shown.
bool trayBalloonShows(const QString& title, const QString& text) {
    // The balloon's class is private to Qt, so it can't be named as a type here: it is recognised
    // by its class name among the top-level widgets, and its title and text by the labels inside
    // it. Hidden balloons are passed over, so one that was closed doesn't count.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || !widget->inherits("QBalloonTip")) continue;
        QStringList texts;
        for (const QLabel* label : widget->findChildren<QLabel*>()) texts << label->text();
        if (texts.contains(title) && texts.contains(text)) return true;
    }
    return false;
}

TEST_F(NotificationsTest, WithATrayThatShowsTheIconTheBalloonStaysOnTheTray) {
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
        GTEST_SKIP() << "needs a tray host: trayer is not installed (package trayer)";
    VEMO_RUN_UNDER_X();
    NotificationStandIn& service = startService({QStringLiteral("body")});
    platform::QtPrompts prompts(connection("client"));
    QObject owner;
    platform::Tray* tray = platform::createSystemTray(&owner);
    prompts.setTray(tray);
    // The icon is switched on before the tray host runs, so it has to appear once a tray turns up.
    // The balloon must wait for shown(), as without a visible icon it would go to the service.
    tray->setEnabled(true);
    test::TrayHost panel;
    ASSERT_TRUE(panel.start());
    ASSERT_TRUE(test::waitUntil([&] { return tray->shown(); }, 20000)) << "no icon on the tray";

    prompts.balloon(QStringLiteral("Connected"), QStringLiteral("line 1"), PromptIcon::Information,
                    10000);
    EXPECT_TRUE(test::waitUntil(
        [&] { return trayBalloonShows(QStringLiteral("Connected"), QStringLiteral("line 1")); },
        20000))
        << "the tray showed no balloon";
    // Sent after the first on the same connection, the marker arrives after anything the first
    // balloon might have sent the service.
    tray->setEnabled(false);
    prompts.balloon(QStringLiteral("marker"), QStringLiteral("m"), PromptIcon::Information, 1000);
    ASSERT_TRUE(test::waitUntil([&] { return !service.notices.isEmpty(); }))
        << "the marker never reached the service";
    // The marker alone: a balloon shown on the tray must not be sent to the service as well.
    ASSERT_EQ(service.notices.size(), 1);
    EXPECT_EQ(service.notices.first().summary, QStringLiteral("marker"));
}

}  // namespace
}  // namespace vemo

#include "desktop_notifications_test.moc"
