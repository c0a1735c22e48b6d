#pragma once
// A cpp-httplib server on 127.0.0.1 (a free port) for the duration of one test, with a gate that
// handlers can wait on to hold a reply back until the test releases it.

#include <httplib.h>

#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vemo::test {

// Handlers block in wait() until open() (or the generous limit) lets them go.
class HttpGate {
  public:
    void wait();
    void open();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A reply whose body never ends (chunked, no length announced), as a broken or hostile peer
// sends it. It stops only when the client goes away or after kEndlessBodyStopBytes, so a client
// without a limit still finishes, holding that much.
inline constexpr std::size_t kEndlessBodyStopBytes = 256u * 1024 * 1024;
void sendEndlessBody(httplib::Response& res);

class HttpTestServer {
  public:
    // routes registers the handlers; the server is bound before the constructor returns, so
    // requests sent right after are queued rather than refused.
    explicit HttpTestServer(const std::function<void(httplib::Server&)>& routes);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool bound() const { return port_ > 0; }
    int port() const { return port_; }
    QString url(const QString& path) const;
    // Releases every handler waiting on the gate (also done on destruction).
    HttpGate& gate() { return gate_; }

  private:
    httplib::Server server_;
    HttpGate gate_;
    int port_ = -1;
    std::thread thread_;
};

}  // namespace vemo::test
