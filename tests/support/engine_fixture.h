#pragma once
// The connection engine without a window, dialing through the pppd dialer with the stand-in pppd
// in a client namespace of the test's own (routes, neighbours and a resolv.conf of that
// namespace are real, changed by the net layer's route and DNS managers), the demo service as
// the account server, and the test clock. The engine shows its steps in a recording view.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <memory>
#include <optional>

#include "demo_encoders.h"
#include "lines/line_store.h"
#include "platform/dialer/dialer.h"
#include "support/hostnet_netns.h"
#include "support/stand_in_pppd.h"
#include "support/window_free_session.h"

namespace vemo::test {

class EngineTest : public HostNetTest, protected WindowFreeSession {
  protected:
    void SetUp() override {
        HostNetTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(startDemo({"--record-requests"}));
        context.env = env;
        installDoubles(dir.path());
        context.ui.title = QStringLiteral("塔沃加速器 v8.1");  // the view's caption
        writeResolvConf("nameserver " + net->gatewayAddress.toUtf8() + "\n");
        sysfs = std::make_unique<NamespaceSysfs>(dir.path());
        ASSERT_TRUE(sysfs->ok());
        dialerSettings = standInDialerSettings(dir.path());
        rebuildEngine();
    }

    void TearDown() override {
        composed.reset();
        dialer.reset();
        scenario.reset();
        sysfs.reset();
        HostNetTest::TearDown();
    }

    // A fresh engine and dialer on dialerSettings (after a change of the settings), or on
    // replacement when one is given (a dialer of another kind).
    void rebuildEngine(std::unique_ptr<platform::Dialer> replacement = nullptr) {
        composed.reset();
        dialer =
            replacement ? std::move(replacement) : platform::makeDialer(dialerSettings, &clock);
        compose(*dialer);
    }

    // Signed in as demo with the demo service's line list (or lines, an INI text), after the
    // window's first show.
    void signIn(const QString& lines = {}) {
        signInAs(QStringLiteral("demo"), QStringLiteral("demo123"), QStringLiteral("包月用户"));
        if (lines.isEmpty())
            downloadLines();
        else
            loadLineStore(session.lines, lines);
        firstShow();
    }

    // A line list of one area "test" with kind-1 lines named by their addresses.
    QString linesAt(const QStringList& addresses) const {
        QString text = QStringLiteral("[test]\n");
        for (const QString& address : addresses)
            text += address + "=" +
                    demo::encodeAddress(demo::bytesAsText(address), service.addressSchedule) +
                    ",98%,1,1\n";
        return text;
    }

    void useScenario(const QStringList& lines) {
        scenario.reset();
        scenario.emplace(dir.path(), lines);
    }

    quint32 handle() const { return static_cast<quint32>(connection.handle); }
    quint32 state() const { return dialer->currentStatus(handle()).state; }

    // Serves events in real time until the current dial reaches a state done accepts.
    quint32 waitForDial(const std::function<bool(quint32)>& done) {
        return waitForDialState(*dialer, handle(), done).state;
    }
    static bool isUp(quint32 s) { return s == platform::RasCode::kConnected; }
    static bool isSettled(quint32 s) { return s >= platform::RasCode::kFirstError; }
    static bool isDialing(quint32 s) { return s < platform::RasCode::kFirstError; }

    // Serves events (the test clock stands still) until done, for at most timeoutMs.
    static bool serveUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!done()) {
            if (elapsed.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        return true;
    }

    // Connects the line; the dialer's report of the link up brings the connected step.
    void connectUp(const QString& lineName) {
        chooseLine(lineName);
        connectChosen();
        ASSERT_NE(handle(), 0u) << status().toStdString();
        ASSERT_TRUE(serveUntil([this] { return connection.connected; })) << status().toStdString();
    }

    QString entryPath() const {
        return dialerSettings.phonebookFolder + QLatin1Char('/') + connection.entryName;
    }

    std::unique_ptr<NamespaceSysfs> sysfs;
    std::optional<StandInScenario> scenario;
    platform::DialerSettings dialerSettings;
    std::unique_ptr<platform::Dialer> dialer;
};

}  // namespace vemo::test
