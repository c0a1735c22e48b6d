// The systemd-resolved backend against a stand-in resolve1 service on a private D-Bus daemon
// (never the system bus). The stand-in keeps per-link servers, domains and default route, and
// logs the calls it gets in order. No systemd-resolved is installed where these run, and
// installing one would take over the host's resolv.conf: the stand-in answers resolved's calls
// by their documented signatures.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <memory>

#include "platform/resolver/resolved_types.h"
#include "platform/resolver/resolver.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

using platform::ResolvedDnsAddress;
using platform::ResolvedDnsList;

// What the stand-in service knows; shared by its objects and the test thread.
struct ResolvedState {
    QMutex lock;
    QStringList calls;
    QList<QString> servers;         // of link 1, as text
    QList<QString> managerServers;  // what the link's manager had pushed
    QStringList domains;            // of link 1, "~" before those that only route
    bool defaultRoute = false;
    bool revertBringsServersBack = false;
    QString failing;       // a method that answers with an error
    QString failingError;  // the error's name
};

QString textOf(const ResolvedDnsAddress& a) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, a.address.constData(), text, sizeof text);
    return QString::fromLatin1(text);
}

ResolvedDnsList listOf(const QList<QString>& servers) {
    ResolvedDnsList out;
    for (const QString& s : servers) {
        in_addr a{};
        inet_pton(AF_INET, s.toLatin1().constData(), &a);
        out << ResolvedDnsAddress{AF_INET, QByteArray(reinterpret_cast<const char*>(&a), 4)};
    }
    return out;
}

class FakeLink : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.resolve1.Link")
    Q_PROPERTY(vemo::platform::ResolvedDnsList DNS READ dns)
  public:
    explicit FakeLink(ResolvedState& state) : state_(state) {}
    ResolvedDnsList dns() const {
        QMutexLocker l(&state_.lock);
        return listOf(state_.servers);
    }

  private:
    ResolvedState& state_;
};

class FakeManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.resolve1.Manager")
  public:
    explicit FakeManager(ResolvedState& state) : state_(state) {}

  public slots:
    QDBusObjectPath GetLink(int interfaceIndex) {
        log(QStringLiteral("GetLink %1").arg(interfaceIndex));
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/resolve1/link/_31"));
    }
    void SetLinkDNS(int interfaceIndex, const vemo::platform::ResolvedDnsList& dns) {
        QStringList texts;
        for (const auto& a : dns) texts << textOf(a);
        if (!log("SetLinkDNS", QStringLiteral("%1 %2").arg(interfaceIndex).arg(texts.join(','))))
            return;
        QMutexLocker l(&state_.lock);
        state_.servers = texts;
    }
    void SetLinkDomains(int interfaceIndex, const vemo::platform::ResolvedDomainList& domains) {
        QStringList texts;
        for (const auto& d : domains) texts << (d.routeOnly ? "~" : "") + d.domain;
        if (!log("SetLinkDomains",
                 QStringLiteral("%1 %2").arg(interfaceIndex).arg(texts.join(','))))
            return;
        QMutexLocker l(&state_.lock);
        state_.domains = texts;
    }
    void SetLinkDefaultRoute(int interfaceIndex, bool enable) {
        if (!log("SetLinkDefaultRoute",
                 QStringLiteral("%1 %2").arg(interfaceIndex).arg(enable ? "true" : "false")))
            return;
        QMutexLocker l(&state_.lock);
        state_.defaultRoute = enable;
    }
    void RevertLink(int interfaceIndex) {
        if (!log("RevertLink", QString::number(interfaceIndex))) return;
        QMutexLocker l(&state_.lock);
        state_.servers = state_.revertBringsServersBack ? state_.managerServers : QStringList();
        state_.domains.clear();
        state_.defaultRoute = false;
    }

  private:
    // Logs the call; false (and an error sent back) when this method is set to fail.
    bool log(const QString& method, const QString& arguments) {
        QMutexLocker l(&state_.lock);
        state_.calls << method + " " + arguments;
        if (state_.failing != method) return true;
        sendErrorReply(state_.failingError, QStringLiteral("refused by the test"));
        return false;
    }
    void log(const QString& call) {
        QMutexLocker l(&state_.lock);
        state_.calls << call;
    }
    ResolvedState& state_;
};

// A private bus with the stand-in service answering from its own thread.
class ResolvedBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "needs dbus-daemon for a private bus";
        platform::registerResolvedTypes();
        daemon.start("dbus-daemon",
                     {"--session", "--nofork", "--print-address=1", "--address=unix:tmpdir=/tmp"});
        ASSERT_TRUE(daemon.waitForStarted(60000));
        while (!address.contains('\n') && daemon.waitForReadyRead(60000))
            address += QString::fromLatin1(daemon.readAllStandardOutput());
        address = address.trimmed();
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon printed no address";

        state.servers = state.managerServers = {"10.53.0.1"};
        worker.start();
        manager = std::make_unique<FakeManager>(state);
        link = std::make_unique<FakeLink>(state);
        manager->moveToThread(&worker);
        link->moveToThread(&worker);
        auto bus = QDBusConnection::connectToBus(address, "vemo-fake-resolved");
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerObject("/org/freedesktop/resolve1", manager.get(),
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerObject("/org/freedesktop/resolve1/link/_31", link.get(),
                                       QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(bus.registerService("org.freedesktop.resolve1"));
    }

    void TearDown() override {
        QDBusConnection::disconnectFromBus("vemo-fake-resolved");
        worker.quit();
        worker.wait();
        manager.reset();
        link.reset();
        if (daemon.state() != QProcess::NotRunning) {
            daemon.kill();
            daemon.waitForFinished(60000);
        }
    }

    QStringList calls() {
        QMutexLocker l(&state.lock);
        return state.calls;
    }

    QProcess daemon;
    QString address;
    ResolvedState state;
    QThread worker;
    std::unique_ptr<FakeManager> manager;
    std::unique_ptr<FakeLink> link;
};

TEST_F(ResolvedBackendTest, SetsAndRevertsTheServersOfALink) {
    ASSERT_TRUE(platform::resolvedAnswers(address));
    auto backend = platform::makeResolvedBackend(address);
    EXPECT_EQ(backend->activeServers("lo"), QStringList{"10.53.0.1"});
    EXPECT_TRUE(backend->clientServers("lo").isEmpty());

    ASSERT_TRUE(backend->setServers("lo", {"8.8.8.8", "8.8.4.4"}));
    EXPECT_EQ(backend->activeServers("lo"), (QStringList{"8.8.8.8", "8.8.4.4"}));
    EXPECT_EQ(backend->clientServers("lo"), (QStringList{"8.8.8.8", "8.8.4.4"}));
    EXPECT_EQ(backend->automaticServers("lo"), QStringList{"10.53.0.1"});
    EXPECT_TRUE(calls().contains("SetLinkDNS 1 8.8.8.8,8.8.4.4"));

    // The manager's servers were pushed over the bus, so the revert loses them: they are put
    // back from what the link had before.
    ASSERT_TRUE(backend->revert("lo", {}));
    EXPECT_EQ(backend->activeServers("lo"), QStringList{"10.53.0.1"});
    const QStringList log = calls();
    ASSERT_TRUE(log.contains("RevertLink 1"));
    EXPECT_GT(log.lastIndexOf("SetLinkDNS 1 10.53.0.1"), log.indexOf("RevertLink 1"));
    EXPECT_TRUE(backend->clientServers("lo").isEmpty());
}

// Servers alone on a link are asked only for names no other link takes: every other query went
// to the LAN link's server. The link takes every query ("~." and the default route) before its
// servers are set, and the revert takes all of it back.
TEST_F(ResolvedBackendTest, TheLinkTakesEveryQueryBeforeItsServersAreSet) {
    auto backend = platform::makeResolvedBackend(address);
    EXPECT_TRUE(backend->asksServersOverTheirInterface());
    ASSERT_TRUE(backend->setServers("lo", {"10.8.0.53"}));
    EXPECT_EQ(calls().filter(QRegularExpression("^Set")),
              (QStringList{"SetLinkDomains 1 ~.", "SetLinkDefaultRoute 1 true",
                           "SetLinkDNS 1 10.8.0.53"}));
    {
        QMutexLocker l(&state.lock);
        EXPECT_EQ(state.domains, QStringList{"~."});
        EXPECT_TRUE(state.defaultRoute);
    }
    ASSERT_TRUE(backend->revert("lo", {}));
    EXPECT_EQ(calls().filter(QRegularExpression("^(Set|Revert)")).last(), "SetLinkDNS 1 10.53.0.1")
        << "only the servers the link's manager had come back";
    QMutexLocker l(&state.lock);
    EXPECT_TRUE(state.domains.isEmpty());
    EXPECT_FALSE(state.defaultRoute);
}

// A call refused halfway leaves nothing of the client's on the link; a resolved too old to know
// SetLinkDefaultRoute routes every query by "~." alone.
TEST_F(ResolvedBackendTest, ARefusedStepTakesBackWhatWasSet) {
    const QString unknown = "org.freedesktop.DBus.Error.UnknownMethod";
    const QString failed = "org.freedesktop.DBus.Error.Failed";
    struct Case {
        const char* failing;
        QString error;
        bool set;
        QStringList calls;
    } cases[] = {
        {"SetLinkDomains", failed, false, {"SetLinkDomains 1 ~."}},
        {"SetLinkDefaultRoute",
         failed,
         false,
         {"SetLinkDomains 1 ~.", "SetLinkDefaultRoute 1 true", "RevertLink 1"}},
        {"SetLinkDefaultRoute",
         unknown,
         true,
         {"SetLinkDomains 1 ~.", "SetLinkDefaultRoute 1 true", "SetLinkDNS 1 10.8.0.53"}},
        {"SetLinkDNS",
         failed,
         false,
         {"SetLinkDomains 1 ~.", "SetLinkDefaultRoute 1 true", "SetLinkDNS 1 10.8.0.53",
          "RevertLink 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing + (" " + c.error).toStdString());
        {
            QMutexLocker l(&state.lock);
            state.calls.clear();
            state.failing = c.failing;
            state.failingError = c.error;
        }
        auto backend = platform::makeResolvedBackend(address);
        EXPECT_EQ(backend->setServers("lo", {"10.8.0.53"}), c.set);
        EXPECT_EQ(calls().filter(QRegularExpression("^(Set|Revert)")), c.calls);
        if (!c.set) {
            QMutexLocker l(&state.lock);
            EXPECT_NE(state.servers, QStringList{"10.8.0.53"});
            EXPECT_TRUE(state.domains.isEmpty());
            EXPECT_FALSE(state.defaultRoute);
        }
        QMutexLocker l(&state.lock);
        state.failing.clear();
        state.servers = state.managerServers;
        state.domains.clear();
        state.defaultRoute = false;
    }
}

TEST_F(ResolvedBackendTest, ARevertThatBringsServersBackIsLeftAlone) {
    state.revertBringsServersBack = true;
    auto backend = platform::makeResolvedBackend(address);
    ASSERT_TRUE(backend->setServers("lo", {"8.8.8.8"}));
    ASSERT_TRUE(backend->revert("lo", {}));
    EXPECT_EQ(calls().filter("SetLinkDNS").size(), 1);
    EXPECT_EQ(backend->activeServers("lo"), QStringList{"10.53.0.1"});
}

TEST_F(ResolvedBackendTest, AFreshBackendRevertsToTheRecordedServers) {
    // As after a restart: the change was made by an earlier process.
    platform::makeResolvedBackend(address)->setServers("lo", {"8.8.8.8"});
    auto backend = platform::makeResolvedBackend(address);
    ASSERT_TRUE(backend->revert("lo", {"10.53.0.1"}));
    EXPECT_EQ(backend->activeServers("lo"), QStringList{"10.53.0.1"});
}

TEST_F(ResolvedBackendTest, RefusesUnknownLinksAndNonAddresses) {
    auto backend = platform::makeResolvedBackend(address);
    EXPECT_FALSE(backend->setServers("no-such-link0", {"8.8.8.8"}));
    EXPECT_FALSE(backend->setServers("lo", {"8.8.8.8;rm"}));
    EXPECT_TRUE(backend->activeServers("no-such-link0").isEmpty());
    EXPECT_FALSE(calls().join(' ').contains("SetLinkDNS"));
}

TEST_F(ResolvedBackendTest, ABusWithoutTheServiceDoesNotAnswer) {
    QDBusConnection("vemo-fake-resolved").unregisterService("org.freedesktop.resolve1");
    EXPECT_FALSE(platform::resolvedAnswers(address));
}

}  // namespace
}  // namespace vemo

#include "resolved_backend_test.moc"
