/*
 * Puts the account scripts behind an httplib server on a loopback address. The constructor sets
 * the body limit and registers the handlers, bind() takes the port and then builds the Scripts
 * object, and run() blocks in the accept loop, so a successful bind() has to come first. A request
 * outside /__admin/ is recorded if that is switched on, then meets the overrides for its path, and
 * reaches the scripts only if no override answered it. Admin requests work on the same recorder,
 * overrides and account book.
 */
#include "demo_server.h"

#include <httplib.h>

#include <QHostAddress>

namespace vemo::demo {

namespace {

QByteArray bytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}
std::string stdString(const QByteArray& b) {
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

Recorded recordOf(const httplib::Request& req) {
    Recorded r{bytes(req.method), bytes(req.target), {}, bytes(req.body)};
    for (const auto& [name, value] : req.headers) {
        // httplib adds these itself; they were not on the wire.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
            name == "LOCAL_PORT") {
            continue;
        }
        // httplib keeps headers in a multimap, so a header sent twice gives two entries here.
        r.headers.emplace_back(bytes(name), bytes(value));
    }
    return r;
}

// Splits the raw target at the first "?", so "/a?x=1?y" gives path "/a" and query "x=1?y". The
// path stays percent-encoded, unlike httplib's own req.path.
ScriptRequest scriptRequestOf(const httplib::Request& req) {
    const QByteArray target = bytes(req.target);
    const qsizetype q = target.indexOf('?');
    return {bytes(req.method), q < 0 ? target : target.left(q),
            q < 0 ? QByteArray() : target.mid(q + 1), bytes(req.body),
            QString::fromStdString(req.remote_addr)};
}

void reply(httplib::Response& res, int status, const QByteArray& body,
           const char* type = "text/plain; charset=utf-8") {
    res.status = status;
    res.set_content(stdString(body), type);
}

}  // namespace

// setAddress() parses numeric addresses and looks up no names, so "localhost" is refused, as is
// "::1" by the protocol test. Used both for the address to listen on and for the peer of an admin
// request.
bool isLoopback(const QString& host) {
    QHostAddress address;
    return address.setAddress(host) && address.protocol() == QAbstractSocket::IPv4Protocol &&
           address.isLoopback();
}

// Members are initialised in the order the class declares them, so m_data must stay declared
// before m_accounts, which reads from it after the data parameter has been moved away.
DemoServer::DemoServer(ServiceSettings service, DemoData data, Identity identity)
    : m_service(std::move(service)),
      m_data(std::move(data)),
      m_identity(std::move(identity)),
      m_accounts(m_data.accounts, m_data.sessionWindowSeconds),
      m_server(std::make_unique<httplib::Server>()) {
    m_server->set_payload_max_length(kMaxBodyBytes);
    route();
}

// Defined here because the header only forward-declares httplib::Server, and unique_ptr needs the
// complete type to delete it.
DemoServer::~DemoServer() = default;

void DemoServer::route() {
    const auto adminHandler = [this](const httplib::Request& req, httplib::Response& res) {
        admin(req, res);
    };
    const auto serveHandler = [this](const httplib::Request& req, httplib::Response& res) {
        serve(req, res);
    };
    // httplib takes the first pattern that matches, in order of registration, so the admin routes
    // must come before the catch-all ones.
    m_server->Get("/__admin/.*", adminHandler);
    m_server->Post("/__admin/.*", adminHandler);
    m_server->Get(".*", serveHandler);
    m_server->Post(".*", serveHandler);
    m_server->set_exception_handler([](const httplib::Request&, httplib::Response& res,
                                       std::exception_ptr) { reply(res, 500, "internal error"); });
}

// On failure the reason is written through error without a null check, so callers must pass a
// valid pointer.
bool DemoServer::bind(const QString& host, int port, QString* error) {
    if (!isLoopback(host)) {
        *error =
            "refusing to listen on " + host + ": only loopback addresses (127.x.x.x) are allowed";
        return false;
    }
    if (port < 0 || port > 65535) {
        *error = "port out of range: " + QString::number(port);
        return false;
    }
    const std::string h = host.toStdString();
    if (port == 0) {
        m_port = m_server->bind_to_any_port(h);
    } else {
        // bind_to_port() only reports success, while bind_to_any_port() returns the port or -1;
        // mapping the former to the same form lets one test below cover both.
        m_port = m_server->bind_to_port(h, port) ? port : -1;
    }
    if (m_port <= 0) {
        *error = "cannot listen on " + host + ":" + QString::number(port);
        return false;
    }
    // Scripts keeps its own copy of the identity, so hostPort must hold the real port before the
    // object is built; a later change would not reach it.
    m_identity.hostPort = host + ":" + QString::number(m_port);
    m_scripts = std::make_unique<Scripts>(m_service, m_data, &m_accounts, m_identity);
    return true;
}

bool DemoServer::run() {
    return m_scripts && m_server->listen_after_bind();
}

void DemoServer::serve(const httplib::Request& req, httplib::Response& res) {
    // Recorded before any override applies, so stalled, redirected and failed requests are kept
    // too.
    if (m_recording) m_recorder.record(recordOf(req));
    const ScriptRequest request = scriptRequestOf(req);
    const Override override = m_overrides.find(request.path);
    // A stall does not answer by itself and can be combined with the others. Of those, a redirect
    // wins over a failure status, and that over a fixed body.
    if (override.stallMs > 0) m_overrides.stall(override.stallMs);
    if (!override.redirect.isEmpty()) {
        res.set_header("Location", stdString(override.redirect));
        return reply(res, 302, "moved");
    }
    if (override.failStatus > 0) return reply(res, override.failStatus, "failed");
    if (override.fixed) return reply(res, 200, *override.fixed);
    const ScriptReply answer = m_scripts->handle(request);
    reply(res, answer.status, answer.body, answer.contentType.constData());
}

void DemoServer::admin(const httplib::Request& req, httplib::Response& res) {
    if (!isLoopback(QString::fromStdString(req.remote_addr)))
        return reply(res, 403, "loopback only");
    const std::string& what = req.path;
    const QByteArray path = bytes(req.get_param_value("path"));
    const bool post = req.method == "POST";
    const bool hasPath = path.startsWith('/');
    // Stays false for an unknown admin path, a wrong method or a path parameter not starting with
    // "/", so all of these end in the 400 below.
    bool ok = false;
    if (what == "/__admin/requests" && !post) {
        if (!m_recording)
            return reply(res, 404, "requests are not recorded; start with --record-requests");
        return reply(res, 200, m_recorder.json(), "application/json");
    } else if (what == "/__admin/clear" && post) {
        m_overrides.clear();
        m_recorder.clear();
        m_accounts.forgetSessions();
        ok = true;
    } else if (what == "/__admin/stall" && post && hasPath) {
        const int ms = QString::fromStdString(req.get_param_value("ms")).toInt(&ok);
        // toInt() clears ok for text such as "abc" or a missing value; "-5" parses but fails the
        // range test. Either way the override is left as it was.
        ok = ok && ms >= 0;
        if (ok) m_overrides.setStall(path, ms);
    } else if (what == "/__admin/fail" && post && hasPath) {
        const int status = QString::fromStdString(req.get_param_value("status")).toInt(&ok);
        ok = ok && status >= 100 && status <= 599;
        if (ok) m_overrides.setFail(path, status);
    } else if (what == "/__admin/fixed" && post && hasPath) {
        m_overrides.setFixed(path, bytes(req.body));
        ok = true;
    } else if (what == "/__admin/redirect" && post && hasPath) {
        const QByteArray location = bytes(req.get_param_value("location"));
        ok = !location.isEmpty();
        if (ok) m_overrides.setRedirect(path, location);
    }
    reply(res, ok ? 200 : 400, ok ? "ok" : "bad admin request");
}

}  // namespace vemo::demo
