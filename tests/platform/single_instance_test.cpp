/*
 * Checks that one client at a time holds the claim, and that a later start can reach the running
 * one over a Unix socket. The tests build several SingleInstance objects in one process, with
 * runtime folders and machine hives under a temporary folder, so sharing a path decides whether
 * two of them collide. The running side must claim and then listen, and it answers only while this
 * thread serves events. Requests are therefore sent from a second thread, or through a raw socket
 * that is polled without blocking.
 */
#include "platform/instance/single_instance.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <future>
#include <memory>

#include "support/echo_wait.h"

namespace vemo {
namespace {

using platform::SingleInstance;

// A raw connection to the running client's socket.
class RawPeer {
  public:
    // The zeroed address also supplies the NUL that ends the copied path. Connecting to a
    // listening Unix socket succeeds before the server accepts, so this works on the very thread
    // that later runs the server's event loop.
    explicit RawPeer(const QString& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawPeer() { ::close(fd_); }
    bool connected() const { return connected_; }
    // MSG_NOSIGNAL turns a write to an already closed socket into an error return, where SIGPIPE
    // would end the whole test program.
    void send(const QByteArray& bytes) {
        ::send(fd_, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL);
    }
    // True once the other side closed; what it sent before is in received().
    bool closedByServer() {
        char buffer[256];
        // MSG_DONTWAIT gives -1 while nothing has arrived, so the caller can poll and serve events
        // in between. Each call reads one chunk: a call that gets data returns false, and a later
        // one sees the 0 that marks the close.
        const ssize_t got = ::recv(fd_, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got > 0) received_.append(buffer, got);
        return got == 0;
    }
    const QByteArray& received() const { return received_; }

  private:
    int fd_ = -1;
    bool connected_ = false;
    QByteArray received_;
};

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // The answer needs the running client's event loop, which this thread serves meanwhile.
    static bool askToShow(const SingleInstance& later) {
        // If the wait below gives up, the future's destructor still blocks until the call returns,
        // so the captured reference to later cannot outlive its object.
        auto asked =
            std::async(std::launch::async, [&later] { return later.askRunningClientToShow(); });
        if (!test::waitUntil([&] {
                return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            }))
            return false;
        return asked.get();
    }
    QTemporaryDir dir;
};

// One claim wins, for the session (the same runtime folder) and for the machine (the same
// machine hive, any runtime folder); the lock goes with its holder.
TEST_F(SingleInstanceTest, OneClaimWinsUntilItsHolderIsGone) {
    auto first = std::make_unique<SingleInstance>(path("session-a"), path("var/machine.reg"));
    ASSERT_TRUE(first->claim());
    const struct {
        const char* what;
        const char* runtimeDir;
        const char* machineHive;
        const char* takenLock;
    } cases[] = {
        {"same session", "session-a", "other/machine.reg", "session-a/vemoipclient.lock"},
        {"other session, same machine", "session-b", "var/machine.reg",
         "var/machine.reg.client.lock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case shares just one path with first: session-a with another hive, or the same hive
        // from session-b. Either one alone must be enough to lose the claim.
        SingleInstance second(path(c.runtimeDir), path(c.machineHive));
        EXPECT_FALSE(second.claim());
        EXPECT_FALSE(second.held());
        EXPECT_EQ(second.takenLock(), path(c.takenLock));
    }
    // The next claim uses the very paths that failed in the second case, so its success can only
    // come from first being destroyed.
    first.reset();
    SingleInstance later(path("session-b"), path("var/machine.reg"));
    EXPECT_TRUE(later.claim());
}

TEST_F(SingleInstanceTest, ALaterStartAsksTheRunningClientToShowItself) {
    SingleInstance running(path("session"), path("machine.reg"));
    ASSERT_TRUE(running.claim());
    ASSERT_TRUE(running.listen());
    int shown = 0;
    QObject::connect(&running, &SingleInstance::showRequested, [&shown] { ++shown; });

    SingleInstance later(path("session"), path("machine.reg"));
    // The claim has to fail first: this is the order of a real second start, which asks only after
    // losing.
    ASSERT_FALSE(later.claim());
    EXPECT_TRUE(askToShow(later));
    EXPECT_EQ(shown, 1);
}

// The socket is the user's alone, and anything but the request is closed without an answer,
// while a proper request that comes after it is still answered.
TEST_F(SingleInstanceTest, OnlyTheRequestOfTheSameUserIsAnswered) {
    SingleInstance running(path("session"), path("machine.reg"));
    ASSERT_TRUE(running.claim());
    ASSERT_TRUE(running.listen());
    EXPECT_EQ(QFileInfo(running.socketPath()).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    int shown = 0;
    QObject::connect(&running, &SingleInstance::showRequested, [&shown] { ++shown; });

    // One request is a complete line with the wrong word, the other 200 bytes with no line end, so
    // the server has to give up on it without seeing a newline.
    for (const QByteArray& request : {QByteArray("hide\n"), QByteArray(200, 'x')}) {
        SCOPED_TRACE(request.left(10).toStdString());
        RawPeer peer(running.socketPath());
        ASSERT_TRUE(peer.connected());
        peer.send(request);
        ASSERT_TRUE(test::waitUntil([&] { return peer.closedByServer(); }));
        // Checked after the close, when nothing more can arrive, so empty means that no answer was
        // sent at all.
        EXPECT_TRUE(peer.received().isEmpty());
    }
    EXPECT_EQ(shown, 0);

    SingleInstance later(path("session"), path("machine.reg"));
    // Asking needs no claim beforehand; the socket is found from the paths alone.
    EXPECT_TRUE(askToShow(later));
    EXPECT_EQ(shown, 1);
}

TEST_F(SingleInstanceTest, NobodyAnswersWhenNoClientListens) {
    SingleInstance later(path("session"), path("machine.reg"));
    // Called directly and not through askToShow(), as there is no server here whose events this
    // thread would have to serve.
    EXPECT_FALSE(later.askRunningClientToShow(500));
}

}  // namespace
}  // namespace vemo
