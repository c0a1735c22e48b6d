#pragma once
// Per-path test behaviours: stall before answering, answer a fixed text, fail with a status,
// redirect. Set from the command line or the admin paths while running. Thread-safe.

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

namespace vemo::demo {

struct Override {
    int stallMs = 0;
    std::optional<QByteArray> fixed;
    int failStatus = 0;
    QByteArray redirect;
};

class Overrides {
  public:
    void setStall(const QByteArray& path, int ms);
    void setFixed(const QByteArray& path, const QByteArray& text);
    void setFail(const QByteArray& path, int status);
    void setRedirect(const QByteArray& path, const QByteArray& location);
    // Also ends the stalls in progress.
    void clear();
    Override find(const QByteArray& path) const;

    // Waits ms, or less when clear() is called meanwhile.
    void stall(int ms);

    // "PATH=VALUE" of the command line; false when there is no "=" or PATH does not start
    // with "/". Fixed texts understand \n, \r, \t and \\.
    bool setFromOption(const QString& kind, const QString& option);

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    unsigned m_generation = 0;
    std::map<QByteArray, Override> m_byPath;
};

}  // namespace vemo::demo
