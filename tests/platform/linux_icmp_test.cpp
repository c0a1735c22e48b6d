/*
 * Sends echo requests through LinuxIcmp inside a network namespace and checks the status, sender,
 * ICMP type and elapsed time of each result. The rules given to startResponder, written as
 * address=behaviour, decide how a host answers: after a delay in milliseconds, never, or with an
 * unreachable error. The first suite runs its cases over both socket kinds; the second checks what
 * happens when ping sockets are refused or the namespace does not exist. A responder has to be
 * started before the echo that expects its answer.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <chrono>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "platform/icmp/linux_icmp.h"
#include "support/echo_fixture.h"

namespace vemo::platform {
namespace {

using namespace std::chrono_literals;

// Used for test names only. Any kind other than PingSocket reads as "RawSocket", so adding a third
// kind to the suite would give two tests the same name.
const char* kindName(IcmpSocketKind kind) {
    return kind == IcmpSocketKind::PingSocket ? "PingSocket" : "RawSocket";
}

// Each case runs once over a ping socket and once over a raw socket.
class IcmpEcho : public test::WithEchoNamespace<::testing::TestWithParam<IcmpSocketKind>> {
  protected:
    void prepare() override {
        // Only the ping socket run needs the permission, so the raw run is left without it.
        if (GetParam() == IcmpSocketKind::PingSocket) {
            ASSERT_TRUE(ns_->allowPingSockets());
        }
    }

    LinuxIcmp icmp() const { return LinuxIcmp({GetParam(), ns_->name()}); }
};

TEST_P(IcmpEcho, ReplyArrivesAfterTheResponderDelay) {
    startResponder({"127.0.0.2=100"});
    LinuxIcmp pinger = icmp();
    const EchoResult result = pinger.echo({"127.0.0.2", 56, 4000, 64});
    ASSERT_EQ(result.status, EchoStatus::Reply) << result.error.toStdString();
    // The lower bound is the responder's own delay, which shows that the time covers the wait for
    // the answer; the upper bound is the request's timeout.
    EXPECT_GE(result.elapsed, 100ms);
    EXPECT_LT(result.elapsed, 4000ms);
    EXPECT_EQ(result.address, "127.0.0.2");
    EXPECT_EQ(result.from, "127.0.0.2");
    EXPECT_EQ(result.icmpType, 0);
}

TEST_P(IcmpEcho, SilentHostTimesOutNoEarlierThanTheTimeout) {
    startResponder({"127.0.0.3=never"});
    LinuxIcmp pinger = icmp();
    const EchoResult result = pinger.echo({"127.0.0.3", 24, 300, 64});
    EXPECT_EQ(result.status, EchoStatus::Timeout);
    // Even without an answer the result carries the time waited, which must not fall short of the
    // 300 ms asked for.
    EXPECT_GE(result.elapsedMs(), 300);
}

TEST_P(IcmpEcho, UnreachableErrorIsReportedWithItsTime) {
    startResponder({"127.0.0.4=unreach"});
    LinuxIcmp pinger = icmp();
    const EchoResult result = pinger.echo({"127.0.0.4", 24, 4000, 64});
    ASSERT_EQ(result.status, EchoStatus::ErrorReply);
    // Type 3 with code 1 is "host unreachable".
    EXPECT_EQ(result.icmpType, 3);
    EXPECT_EQ(result.icmpCode, 1);
    EXPECT_EQ(result.from, "127.0.0.4");
    // The error ends the wait at once; the request does not run on to its 4000 ms timeout.
    EXPECT_LT(result.elapsed, 4000ms);
}

TEST_P(IcmpEcho, NameThatDoesNotResolveFailsTheRequest) {
    LinuxIcmp pinger = icmp();
    // The .invalid domain is reserved and never resolves. Empty and blank hosts must end the same
    // way, and no responder is started because no host is reached.
    for (const char* host : {"no-such-line.invalid", "", "   "}) {
        const EchoResult result = pinger.echo({host, 56, 1000, 64});
        EXPECT_EQ(result.status, EchoStatus::Unresolved) << '"' << host << '"';
    }
}

TEST_P(IcmpEcho, FortyConcurrentPingsEachGetTheirOwnReply) {
    constexpr int count = 40;
    QStringList rules;
    std::vector<QString> hosts;
    std::vector<std::chrono::milliseconds> delays;
    for (int i = 0; i < count; ++i) {
        hosts.push_back(QStringLiteral("127.0.0.%1").arg(10 + i));
        delays.emplace_back(20 + 10 * i);
        rules << QStringLiteral("%1=%2").arg(hosts.back()).arg(delays.back().count());
    }
    startResponder(rules);
    LinuxIcmp pinger = icmp();
    // Sized before the threads start, so each thread writes its own element and the vector never
    // moves its storage.
    std::vector<EchoResult> results(count);
    // Its count must equal the number of threads: it releases them together once the last has
    // arrived, and with fewer threads all would wait forever.
    std::latch together(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        // The index is captured by value because the loop goes on changing i while the threads
        // run.
        threads.emplace_back([&, i] {
            together.arrive_and_wait();
            results[i] = pinger.echo({hosts[i], 56, 4000, 64});
        });
    }
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(hosts[i].toStdString());
        ASSERT_EQ(results[i].status, EchoStatus::Reply) << results[i].error.toStdString();
        EXPECT_EQ(results[i].from, hosts[i]);
        // A reply handed to the wrong ping would show up as another sender or as a time shorter
        // than this host's delay.
        EXPECT_GE(results[i].elapsed, delays[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(BothSocketKinds, IcmpEcho,
                         ::testing::Values(IcmpSocketKind::PingSocket, IcmpSocketKind::RawSocket),
                         [](const auto& info) { return kindName(info.param); });

class IcmpSocketChoice : public test::WithEchoNamespace<> {
  protected:
    void prepare() override {
        // A fresh namespace refuses ping sockets to every group.
        ASSERT_TRUE(ns_->setSysctl("net/ipv4/ping_group_range", "1 0"));
        startResponder({"127.0.0.2=0"});
    }
};

TEST_F(IcmpSocketChoice, AutomaticFallsBackToRawWhenPingGroupRangeRefuses) {
    // With ping sockets refused, a reply here can only have come over the raw socket.
    LinuxIcmp pinger({IcmpSocketKind::Automatic, ns_->name()});
    const EchoResult result = pinger.echo({"127.0.0.2", 56, 4000, 64});
    EXPECT_EQ(result.status, EchoStatus::Reply) << result.error.toStdString();
}

TEST_F(IcmpSocketChoice, PingSocketOnlyReportsNoSocketWhenRefused) {
    LinuxIcmp pinger({IcmpSocketKind::PingSocket, ns_->name()});
    const EchoResult result = pinger.echo({"127.0.0.2", 56, 4000, 64});
    // A kind that is asked for by name is not replaced by another, even where a raw socket would
    // have worked.
    EXPECT_EQ(result.status, EchoStatus::NoSocket);
    EXPECT_FALSE(result.error.isEmpty());
}

TEST_F(IcmpSocketChoice, MissingNamespaceReportsNoSocket) {
    LinuxIcmp pinger({IcmpSocketKind::Automatic, ns_->name() + "-gone"});
    const EchoResult result = pinger.echo({"127.0.0.2", 56, 4000, 64});
    EXPECT_EQ(result.status, EchoStatus::NoSocket);
    EXPECT_TRUE(result.error.contains("-gone"));
}

}  // namespace
}  // namespace vemo::platform
