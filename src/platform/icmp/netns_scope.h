#pragma once
// Runs the calling thread inside another network namespace for the scope's lifetime. Sockets
// opened meanwhile stay in that namespace after the thread has gone back.

#include <QString>

namespace vemo::platform {

class NetnsScope {
  public:
    // namespacePath: "" stays where the thread is; a bare name means /run/netns/<name>.
    explicit NetnsScope(const QString& namespacePath);
    ~NetnsScope();
    NetnsScope(const NetnsScope&) = delete;
    NetnsScope& operator=(const NetnsScope&) = delete;

    bool entered() const { return error_.isEmpty(); }
    QString error() const { return error_; }

  private:
    int home_ = -1;
    QString error_;
};

}  // namespace vemo::platform
