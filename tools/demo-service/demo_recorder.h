#pragma once
// The requests the service received (admin paths excepted), for tests to check byte for byte.
// Thread-safe.

#include <QByteArray>
#include <mutex>
#include <utility>
#include <vector>

namespace vemo::demo {

struct Recorded {
    QByteArray method;
    QByteArray target;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

class Recorder {
  public:
    void record(Recorded request);
    void clear();
    // [{"method":..,"target":..,"headers":[[name,value],..],"body_base64":..}, ..] in arrival
    // order; texts are the bytes as Latin-1 so nothing is lost.
    QByteArray json() const;

  private:
    mutable std::mutex m_mutex;
    std::vector<Recorded> m_requests;
};

}  // namespace vemo::demo
