/*
 * Runs the demo service as a child process and steers it over HTTP. start lets the system pick a
 * port and reads it from the line the child prints; from then on m_port is the shared state from
 * which hostPort and admin build their addresses, and stop sets it back to zero. The calls that
 * set up replies and faults, and the one that fetches recorded requests, all go through admin,
 * which makes one blocking libcurl request. They report failure by returning false, except
 * requests, which marks the test as failed.
 */
#include "support/demo_service.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace vemo::test {

namespace {

// Generous: the machine running the tests may be loaded.
constexpr int kStartDeadlineMs = 30000;
constexpr long kAdminTimeoutMs = 30000;
// admin tells POST from GET by whether the body pointer is null, so a POST without content passes
// the address of this empty array.
const QByteArray kNoBody;

// libcurl may deliver a reply in several pieces, hence the append. Returning anything but the full
// byte count would make it abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<QByteArray*>(out)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// Encoding keeps the path one parameter: "/a?b" becomes "?path=%2Fa%3Fb", so its own "?" or "&"
// cannot be taken for part of the admin query.
QByteArray query(const QString& path) {
    return "?path=" + QUrl::toPercentEncoding(path);
}

}  // namespace

// Names match in any letter case, and the first of several equal headers wins. A missing header
// gives an empty array.
QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    }
    return {};
}

// "/lines?user=x" gives "/lines"; a target without a query is returned whole.
QByteArray RecordedRequest::path() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

DemoService::DemoService() = default;

DemoService::~DemoService() {
    stop();
}

QString DemoService::binaryPath() {
    return QStringLiteral(VEMO_BINARY_DIR "/tools/demo-service/vemo-demo-service");
}

QString DemoService::serviceConfigPath() {
    return QStringLiteral(VEMO_SOURCE_DIR "/config/service.ini");
}

QString DemoService::demoDataPath() {
    return QStringLiteral(VEMO_SOURCE_DIR "/tools/demo-service/demo-data.ini");
}

// May be called again on a running service: the old child is stopped first. The new one may have
// another port, so callers must read hostPort again.
bool DemoService::start(const QStringList& extraArgs, QString* error) {
    stop();
    m_process = std::make_unique<QProcess>();
    // Kept apart so that messages on standard error cannot get into the banner, and so that failed
    // can quote them.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(binaryPath(), QStringList{"--listen", "127.0.0.1:0", "--service-config",
                                               serviceConfigPath(), "--data", demoDataPath()} +
                                       extraArgs);
    const auto failed = [&](const QString& why) {
        // Standard error has to be read before stop, which destroys the process object.
        if (error) *error = why + ": " + QString::fromUtf8(m_process->readAllStandardError());
        stop();
        return false;
    };
    if (!m_process->waitForStarted(kStartDeadlineMs)) return failed("cannot start " + binaryPath());
    static const QByteArray banner = "listening on 127.0.0.1:";
    QByteArray out;
    QDeadlineTimer deadline(kStartDeadlineMs);
    // Output can arrive in pieces, so the port is read only after a newline has come. Otherwise a
    // first piece ending in ":54" would pass for port 54 when the rest was still to come.
    while (!out.contains('\n')) {
        // Checking the state ends the wait at once when the child has exited, rather than at the
        // deadline.
        if (deadline.hasExpired() || m_process->state() != QProcess::Running) {
            return failed("the demo service did not come up");
        }
        m_process->waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        out += m_process->readAllStandardOutput();
    }
    const qsizetype at = out.indexOf(banner);
    if (at < 0) return failed("unexpected banner " + QString::fromUtf8(out));
    const qsizetype end = out.indexOf('\n', at);
    // Takes the text between the banner and the newline. toUInt gives 0 for anything that is not a
    // number, which the next line turns into a failure.
    m_port = static_cast<quint16>(out.mid(at + banner.size(), end - at - banner.size()).toUInt());
    if (m_port == 0) return failed("no port in " + QString::fromUtf8(out));
    return true;
}

// Asks the child to end, and kills it if it is still running after the deadline. The wait after
// kill lets it finish before the QProcess is destroyed. Does nothing if no process is held.
void DemoService::stop() {
    if (!m_process) return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(kStartDeadlineMs)) {
            m_process->kill();
            m_process->waitForFinished(kStartDeadlineMs);
        }
    }
    m_process.reset();
    m_port = 0;
}

QString DemoService::hostPort() const {
    return "127.0.0.1:" + QString::number(m_port);
}

bool DemoService::admin(const QByteArray& pathAndQuery, const QByteArray* postBody,
                        QByteArray* reply) {
    if (m_port == 0) return false;
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    const QByteArray url = "http://" + hostPort().toLatin1() + pathAndQuery;
    QByteArray received;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    // Keeps libcurl from using signals for its timeouts, which could disturb a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kAdminTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
    if (postBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(postBody->size()));
        // libcurl does not copy this buffer, so the body must stay alive until the transfer is
        // done. The size given above lets it contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody->constData());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (reply) *reply = received;
    // The transfer counts as successful for an HTTP error status too, so the status is checked as
    // well. By then the reply has been handed over, even on failure.
    return result == CURLE_OK && status == 200;
}

bool DemoService::stall(const QString& path, int ms) {
    return admin("/__admin/stall" + query(path) + "&ms=" + QByteArray::number(ms), &kNoBody,
                 nullptr);
}

// The text travels as the request body, so unlike the path it needs no encoding.
bool DemoService::fixed(const QString& path, const QByteArray& text) {
    return admin("/__admin/fixed" + query(path), &text, nullptr);
}

bool DemoService::fail(const QString& path, int status) {
    return admin("/__admin/fail" + query(path) + "&status=" + QByteArray::number(status), &kNoBody,
                 nullptr);
}

bool DemoService::redirect(const QString& path, const QString& location) {
    return admin(
        "/__admin/redirect" + query(path) + "&location=" + QUrl::toPercentEncoding(location),
        &kNoBody, nullptr);
}

bool DemoService::clear() {
    return admin("/__admin/clear", &kNoBody, nullptr);
}

// An empty result can mean that nothing was recorded or that the call failed; only the second adds
// a test failure.
std::vector<RecordedRequest> DemoService::requests() {
    QByteArray json;
    if (!admin("/__admin/requests", nullptr, &json)) {
        ADD_FAILURE() << "no recorded requests: the demo service records them only when started "
                         "with --record-requests";
        return {};
    }
    std::vector<RecordedRequest> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(json).array()) {
        const QJsonObject o = v.toObject();
        RecordedRequest r;
        r.method = o["method"].toString().toLatin1();
        r.target = o["target"].toString().toLatin1();
        for (const QJsonValue& h : o["headers"].toArray()) {
            const QJsonArray pair = h.toArray();
            // A list of pairs keeps the order of the headers and any repeated names.
            r.headers.emplace_back(pair[0].toString().toLatin1(), pair[1].toString().toLatin1());
        }
        // Bodies may hold bytes that a JSON string cannot carry, hence the base64.
        r.body = QByteArray::fromBase64(o["body_base64"].toString().toLatin1());
        out.push_back(std::move(r));
    }
    return out;
}

// Fetches the whole record on each call and keeps its order. The query is left out of the
// comparison, but the path must be written as it was sent, percent signs included.
std::vector<RecordedRequest> DemoService::requestsTo(const QString& path) {
    std::vector<RecordedRequest> out;
    for (RecordedRequest& r : requests()) {
        if (r.path() == path.toUtf8()) out.push_back(std::move(r));
    }
    return out;
}

}  // namespace vemo::test
