#include "platform/control/control_service.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <atomic>
#include <cstring>
#include <future>
#include <thread>

#include "platform/control/control_client.h"
#include "support/echo_wait.h"
#include "support/private_bus.h"

namespace vemo::test {
namespace {

using platform::ControlClient;
using platform::ControlService;
using platform::ControlStatus;
using Outcome = ControlClient::Outcome;

// What the service's callbacks saw.
struct Calls {
    std::atomic<int> status{0};
    std::atomic<int> next{0};
    std::atomic<int> disconnect{0};
};

ControlService::Callbacks countingCallbacks(Calls& calls, ControlStatus answer = {}) {
    return {[&calls, answer] {
                ++calls.status;
                return answer;
            },
            [&calls] { ++calls.next; },
            [&calls] { ++calls.disconnect; },
            {}};
}

// The client blocks until its answer comes, and the service answers from this thread's event
// loop: the client asks from a thread of its own while the loop is served here.
template <typename Ask>
std::optional<std::invoke_result_t<Ask>> askFromAnotherThread(Ask ask) {
    std::packaged_task<std::invoke_result_t<Ask>()> task(std::move(ask));
    auto answer = task.get_future();
    std::thread caller(std::move(task));
    const bool answered = waitUntil([&answer] {
        return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // The client's own call limit ends a call that was never answered.
    caller.join();
    if (!answered) return std::nullopt;
    return answer.get();
}

class ControlBus : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(bus.ok()) << bus.error().toStdString(); }

    std::unique_ptr<ControlService> published(ControlService::Callbacks callbacks) {
        auto service = std::make_unique<ControlService>(std::move(callbacks), bus.address());
        EXPECT_EQ(service->publish(), ControlService::Publication::Published)
            << service->error().toStdString();
        return service;
    }

    PrivateBus bus;
};

TEST_F(ControlBus, StatusAnswersWhatTheClientTells) {
    Calls calls;
    const ControlStatus up{true, QStringLiteral("香港 2"), QStringLiteral("ppp3"), 1766190000};
    const auto service = published(countingCallbacks(calls, up));
    ControlStatus seen;
    const auto outcome = askFromAnotherThread([&] {
        ControlClient client(bus.address());
        return client.status(&seen);
    });
    ASSERT_TRUE(outcome) << "no answer to Status";
    EXPECT_EQ(*outcome, Outcome::Answered);
    EXPECT_TRUE(seen.connected);
    EXPECT_EQ(seen.line, up.line);
    EXPECT_EQ(seen.interfaceName, up.interfaceName);
    EXPECT_EQ(seen.upSince, up.upSince);
    EXPECT_EQ(calls.status, 1);
    EXPECT_EQ(calls.next + calls.disconnect, 0);
}

// The engine's steps take seconds: the caller has its answer before they begin, so the work
// below (which waits for the caller's answer) finds it.
TEST_F(ControlBus, NextLineAndDisconnectAnswerBeforeTheirWork) {
    struct Case {
        const char* name;
        Outcome (ControlClient::*ask)();
        bool next;
    };
    for (const Case& command : {Case{"NextLine", &ControlClient::nextLine, true},
                                Case{"Disconnect", &ControlClient::disconnect, false}}) {
        SCOPED_TRACE(command.name);
        std::atomic<bool> answered{false};
        std::atomic<int> worked{0};
        bool answeredBeforeWork = false;
        const auto work = [&] {
            answeredBeforeWork =
                waitUntil([&answered] { return answered.load(); }, std::chrono::seconds(10));
            ++worked;
        };
        const auto none = [] {};
        const auto service = published({[] { return ControlStatus{}; },
                                        command.next ? std::function<void()>(work) : none,
                                        command.next ? std::function<void()>(none) : work,
                                        {}});
        const auto outcome = askFromAnotherThread([&] {
            ControlClient client(bus.address());
            const Outcome result = (client.*command.ask)();
            answered = true;
            return result;
        });
        ASSERT_TRUE(outcome) << "no answer";
        EXPECT_EQ(*outcome, Outcome::Answered);
        ASSERT_TRUE(waitUntil([&worked] { return worked > 0; })) << "the work never ran";
        EXPECT_TRUE(answeredBeforeWork) << "the caller waited for the work";
        EXPECT_EQ(worked, 1);
    }
}

// A client with no line up or being dialed has none to change from: NextLine is told so and
// does no work; Disconnect is still taken.
TEST_F(ControlBus, NextLineOfAnIdleClientIsRefusedAsNoLine) {
    Calls calls;
    ControlService::Callbacks callbacks = countingCallbacks(calls);
    callbacks.lineActive = [] { return false; };
    const auto service = published(std::move(callbacks));
    const auto outcomes = askFromAnotherThread([&] {
        ControlClient client(bus.address());
        return std::pair{client.nextLine(), client.disconnect()};
    });
    ASSERT_TRUE(outcomes) << "no answer";
    EXPECT_EQ(outcomes->first, Outcome::NoLine);
    EXPECT_EQ(outcomes->second, Outcome::Answered);
    ASSERT_TRUE(waitUntil([&calls] { return calls.disconnect > 0; })) << "no disconnect";
    EXPECT_EQ(calls.next, 0);
}

TEST_F(ControlBus, NoneRunningIsToldApart) {
    for (const QString& address :
         {bus.address(), QStringLiteral("unix:path=/nonexistent/vemoipclient-no-bus")}) {
        SCOPED_TRACE(address.toStdString());
        const auto outcomes = askFromAnotherThread([&address] {
            ControlClient client(address);
            ControlStatus status;
            return std::vector<Outcome>{client.status(&status), client.nextLine(),
                                        client.disconnect()};
        });
        ASSERT_TRUE(outcomes);
        EXPECT_EQ(*outcomes, std::vector<Outcome>(3, Outcome::NoneRunning));
    }
}

// One client of a session owns the connection: a second one learns so at once, and takes the
// name only once the first is gone.
TEST_F(ControlBus, SecondClaimIsRefusedUntilTheFirstIsGone) {
    Calls first;
    Calls second;
    auto owner = published(countingCallbacks(first));
    ControlService late(countingCallbacks(second), bus.address());
    EXPECT_EQ(late.publish(), ControlService::Publication::NameTaken);
    EXPECT_TRUE(late.error().contains(QStringLiteral("another window or connect")))
        << late.error().toStdString();
    const auto asked = [this] {
        return askFromAnotherThread([this] {
            ControlClient client(bus.address());
            return client.nextLine();
        });
    };
    EXPECT_EQ(asked(), Outcome::Answered);
    ASSERT_TRUE(waitUntil([&first] { return first.next > 0; }));
    EXPECT_EQ(second.next, 0) << "the refused one still answers";

    owner.reset();
    ControlService next(countingCallbacks(second), bus.address());
    EXPECT_EQ(next.publish(), ControlService::Publication::Published) << next.error().toStdString();
}

TEST_F(ControlBus, NoSessionBusFailsToPublish) {
    Calls calls;
    ControlService service(countingCallbacks(calls),
                           QStringLiteral("unix:path=/nonexistent/vemoipclient-no-bus"));
    EXPECT_EQ(service.publish(), ControlService::Publication::Failed);
    EXPECT_FALSE(service.error().isEmpty());
}

// Anyone of the session reaches the bus: a caller of another user is refused, its command not
// run. The caller is a process of that user, as the bus daemon knows users by their connection.
TEST_F(ControlBus, CallerOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to start a caller as another user";
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty())
        GTEST_SKIP() << "needs setpriv (util-linux) and dbus-send (dbus)";
    Calls calls;
    const auto service = published(countingCallbacks(calls));
    for (const char* method : {"Status", "NextLine", "Disconnect"}) {
        SCOPED_TRACE(method);
        QProcess nobody;
        nobody.setProcessChannelMode(QProcess::MergedChannels);
        nobody.start(QStringLiteral("setpriv"),
                     {"--reuid=65534", "--regid=65534", "--clear-groups", "dbus-send",
                      "--bus=" + bus.address(), "--print-reply",
                      "--dest=" + platform::kControlService, platform::kControlPath,
                      platform::kControlInterface + QLatin1Char('.') + QLatin1String(method)});
        const bool ended = waitUntil([&nobody] { return nobody.state() == QProcess::NotRunning; });
        if (!ended) nobody.kill();
        ASSERT_TRUE(ended) << "the caller got no answer";
        const QString output = QString::fromUtf8(nobody.readAll());
        EXPECT_NE(nobody.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(platform::kControlErrorNotAuthorized)) << output.toStdString();
    }
    // The work would be queued: one more turn of the loop shows none was.
    EXPECT_TRUE(askFromAnotherThread([this] {
        ControlClient client(bus.address());
        return client.disconnect();
    }));
    ASSERT_TRUE(waitUntil([&calls] { return calls.disconnect > 0; }));
    EXPECT_EQ(calls.status, 0);
    EXPECT_EQ(calls.next, 0);
    EXPECT_EQ(calls.disconnect, 1);
}

// ---- a caller that never reads ----

// One method call with no arguments in the bus's wire format (little endian), serial given.
QByteArray methodCall(quint32 serial, const QByteArray& destination, const QByteArray& path,
                      const QByteArray& interface, const QByteArray& member) {
    QByteArray fields;
    const auto field = [&fields](char code, char type, const QByteArray& value) {
        while (fields.size() % 8) fields.append('\0');
        fields.append(code).append('\1').append(type).append('\0');
        quint32 length = qToLittleEndian(quint32(value.size()));
        fields.append(reinterpret_cast<const char*>(&length), 4).append(value).append('\0');
    };
    field(1, 'o', path);
    field(2, 's', interface);
    field(3, 's', member);
    field(6, 's', destination);
    QByteArray message("l\1\0\1", 4);
    const quint32 numbers[] = {0, qToLittleEndian(serial), qToLittleEndian(quint32(fields.size()))};
    message.append(reinterpret_cast<const char*>(numbers), sizeof numbers).append(fields);
    while (message.size() % 8) message.append('\0');
    return message;
}

// A client on a raw socket: it authenticates, says Hello and then only writes.
class SilentCaller {
  public:
    explicit SilentCaller(const QString& address) {
        const QString path = address.section(QLatin1String("path="), 1).section(',', 0, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        const QByteArray file = path.toLocal8Bit();
        if (path.isEmpty() || std::size_t(file.size()) >= sizeof where.sun_path) return;
        std::memcpy(where.sun_path, file.constData(), std::size_t(file.size()));
        socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket_ < 0 ||
            ::connect(socket_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0)
            return;
        const QByteArray uid = QByteArray::number(geteuid()).toHex();
        if (!write(QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n")) return;
        char answer[256] = {};
        const ssize_t got = ::read(socket_, answer, sizeof answer - 1);
        if (got < 3 || std::strncmp(answer, "OK ", 3) != 0) return;
        ready_ = write("BEGIN\r\n") &&
                 write(methodCall(serial_++, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "Hello"));
    }
    ~SilentCaller() {
        if (socket_ >= 0) ::close(socket_);
    }
    bool ready() const { return ready_; }
    bool call(const QString& member) {
        return write(methodCall(serial_++, platform::kControlService.toUtf8(),
                                platform::kControlPath.toUtf8(),
                                platform::kControlInterface.toUtf8(), member.toUtf8()));
    }

  private:
    bool write(const QByteArray& bytes) {
        return ::send(socket_, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL) ==
               bytes.size();
    }

    int socket_ = -1;
    quint32 serial_ = 1;
    bool ready_ = false;
};

TEST_F(ControlBus, CallerThatNeverReadsHoldsUpNoOne) {
    Calls calls;
    const auto service = published(countingCallbacks(calls));
    SilentCaller silent(bus.address());
    ASSERT_TRUE(silent.ready()) << "no raw connection to " << bus.address().toStdString();
    // More answers than a socket's buffer holds wait for it at the bus daemon. They are sent
    // a batch at a time, each once the last is answered: the bus daemon lets a connection have
    // only so many calls unanswered.
    constexpr int kBatches = 30;
    constexpr int kBatch = 100;
    for (int batch = 1; batch <= kBatches; ++batch) {
        for (int sent = 0; sent < kBatch; ++sent)
            ASSERT_TRUE(silent.call(QStringLiteral("Status")));
        ASSERT_TRUE(waitUntil([&calls, batch] { return calls.status >= batch * kBatch; }))
            << "the service stopped after " << calls.status << " calls";
    }
    ControlStatus seen;
    const auto outcome = askFromAnotherThread([&] {
        ControlClient client(bus.address());
        return client.status(&seen);
    });
    EXPECT_EQ(outcome, Outcome::Answered);
}

}  // namespace
}  // namespace vemo::test
