#include "support/http_test_server.h"

#include <chrono>

namespace vemo::test {

namespace {
// Longer than any client timeout a test uses, so a forgotten gate only slows a test down.
constexpr auto kGateLimit = std::chrono::seconds(60);
}  // namespace

void HttpGate::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kGateLimit, [this] { return open_; });
}

void HttpGate::open() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

HttpTestServer::HttpTestServer(const std::function<void(httplib::Server&)>& routes) {
    routes(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs; a server stopped before that would
    // keep listening and its thread would never end.
    const auto deadline = std::chrono::steady_clock::now() + kGateLimit;
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpTestServer::~HttpTestServer() {
    gate_.open();
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

void sendEndlessBody(httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= kEndlessBodyStopBytes) {
            sink.done();
            return true;
        }
        static const std::string chunk(64 * 1024, 'x');
        return sink.write(chunk.data(), chunk.size());
    });
}

QString HttpTestServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

}  // namespace vemo::test
