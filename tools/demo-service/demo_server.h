#pragma once
// The HTTP side of the demo service: binds a loopback address, records every request, applies
// the per-path test behaviours, answers the scripts, and serves the admin paths under
// /__admin/ to loopback peers.

#include <QString>
#include <memory>

#include "core/service_settings.h"
#include "demo_accounts.h"
#include "demo_data.h"
#include "demo_overrides.h"
#include "demo_recorder.h"
#include "demo_scripts.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vemo::demo {

// Requests larger than this get 413 without being read further.
inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

// true for the IPv4 loopback network (127.0.0.0/8).
bool isLoopback(const QString& host);

class DemoServer {
  public:
    DemoServer(ServiceSettings service, DemoData data, Identity identity);
    ~DemoServer();

    Overrides& overrides() { return m_overrides; }
    // Off until set: requests carry passwords, so they are kept only when asked for.
    void setRecording(bool on) { m_recording = on; }

    // Binds host:port (port 0: a free one). Refuses hosts outside the loopback network.
    bool bind(const QString& host, int port, QString* error);
    QString hostPort() const { return m_identity.hostPort; }
    int port() const { return m_port; }
    // Serves until the process ends.
    bool run();

  private:
    void route();
    void serve(const httplib::Request& req, httplib::Response& res);
    void admin(const httplib::Request& req, httplib::Response& res);

    ServiceSettings m_service;
    DemoData m_data;
    Identity m_identity;
    AccountBook m_accounts;
    Overrides m_overrides;
    Recorder m_recorder;
    std::unique_ptr<Scripts> m_scripts;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    bool m_recording = false;
};

}  // namespace vemo::demo
