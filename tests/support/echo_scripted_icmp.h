#pragma once
// An ICMP seam double: answers each request at once with the result scripted for its host
// (a 10 ms reply when none is), or holds every request until released.

#include <QHash>
#include <QString>
#include <condition_variable>
#include <mutex>

#include "platform/icmp/icmp.h"

namespace vemo::test {

class ScriptedIcmp : public platform::Icmp {
  public:
    platform::EchoResult echo(const platform::EchoRequest& request) override;

    void script(const QString& host, platform::EchoResult result);
    // While held, requests wait in echo() until release().
    void hold();
    void release();
    int requests() const;
    platform::EchoRequest lastRequest() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    QHash<QString, platform::EchoResult> results_;
    bool held_ = false;
    int requests_ = 0;
    platform::EchoRequest last_;
};

// Results as the layer reports them.
platform::EchoResult echoResult(platform::EchoStatus status, int elapsedMs);

}  // namespace vemo::test
