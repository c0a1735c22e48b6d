#pragma once
// Runs vemo-demo-service on a free loopback port for one test and talks to its admin paths:
// make a script stall, answer a fixed text, fail with a status or redirect, and read back the
// requests it received, byte for byte.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace vemo::test {

struct RecordedRequest {
    QByteArray method;
    QByteArray target;  // path and query exactly as received
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (case-insensitive); "" when absent.
    QByteArray header(const QByteArray& name) const;
    // target without the query
    QByteArray path() const;
};

class DemoService {
  public:
    DemoService();
    ~DemoService();
    DemoService(const DemoService&) = delete;
    DemoService& operator=(const DemoService&) = delete;

    // Starts the service with the repository's config/service.ini and shipped demo data plus
    // extraArgs (e.g. {"--announce-version", "8.2"}; "--record-requests" for requests()). false and
    // *error set when it did not come up within a generous deadline.
    bool start(const QStringList& extraArgs = {}, QString* error = nullptr);
    void stop();

    QString hostPort() const;  // "127.0.0.1:PORT"
    quint16 port() const { return m_port; }
    QString url(const QString& path) const { return "http://" + hostPort() + path; }

    // Admin paths; each returns true when the service acknowledged.
    bool stall(const QString& path, int ms);
    bool fixed(const QString& path, const QByteArray& text);
    bool fail(const QString& path, int status);
    bool redirect(const QString& path, const QString& location);
    bool clear();  // behaviours, recorded requests and status sessions
    // Needs "--record-requests" at start; a failure of the test otherwise.
    std::vector<RecordedRequest> requests();
    // The recorded requests whose path (without query) is path.
    std::vector<RecordedRequest> requestsTo(const QString& path);

    static QString binaryPath();
    static QString serviceConfigPath();
    static QString demoDataPath();

  private:
    // POST postBody when given, else GET; reply receives the body.
    bool admin(const QByteArray& pathAndQuery, const QByteArray* postBody, QByteArray* reply);

    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

}  // namespace vemo::test
