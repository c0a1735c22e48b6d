/*
 * Keeps requests in arrival order under a mutex and renders them as compact JSON on demand. json()
 * holds the lock for the whole rendering, so record() waits meanwhile.
 */
#include "demo_recorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace vemo::demo {

namespace {

// Bounds the log of a long run; tests clear it long before.
constexpr std::size_t kMaxRecorded = 10000;

// Maps each byte to the character of the same number, so byte 0xE9 becomes U+00E9 and can be
// mapped back.
QJsonValue latin1(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

QJsonObject toJson(const Recorded& r) {
    QJsonArray headers;
    for (const auto& [name, value] : r.headers)
        headers.append(QJsonArray{latin1(name), latin1(value)});
    return QJsonObject{{"method", latin1(r.method)},
                       {"target", latin1(r.target)},
                       {"headers", headers},
                       {"body_base64", latin1(r.body.toBase64())}};
}

}  // namespace

void Recorder::record(Recorded request) {
    std::lock_guard lock(m_mutex);
    // When full, the oldest request makes room, so the newest 10000 remain.
    if (m_requests.size() >= kMaxRecorded) m_requests.erase(m_requests.begin());
    m_requests.push_back(std::move(request));
}

void Recorder::clear() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

QByteArray Recorder::json() const {
    std::lock_guard lock(m_mutex);
    QJsonArray all;
    for (const Recorded& r : m_requests) all.append(toJson(r));
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

}  // namespace vemo::demo
