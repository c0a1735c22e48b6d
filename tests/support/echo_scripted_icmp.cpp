/*
 * Answers echo requests from a table of results by host. One mutex guards all state, so a worker
 * thread can sit in echo() while the test thread scripts, holds, releases or reads the counters.
 */
#include "echo_scripted_icmp.h"

namespace vemo::test {

platform::EchoResult echoResult(platform::EchoStatus status, int elapsedMs) {
    platform::EchoResult result;
    result.status = status;
    result.elapsed = std::chrono::milliseconds(elapsedMs);
    return result;
}

platform::EchoResult ScriptedIcmp::echo(const platform::EchoRequest& request) {
    std::unique_lock lock(mutex_);
    // Counted and stored before the wait, so a test can see that a held request has arrived.
    ++requests_;
    last_ = request;
    // The wait gives up the mutex, and the result is looked up afterwards: a script() call made
    // during the hold still applies.
    released_.wait(lock, [this] { return !held_; });
    const auto found = results_.constFind(request.host);
    platform::EchoResult result =
        found != results_.cend() ? *found : echoResult(platform::EchoStatus::Reply, 10);
    result.address = request.host;
    return result;
}

void ScriptedIcmp::script(const QString& host, platform::EchoResult result) {
    std::lock_guard lock(mutex_);
    results_.insert(host, std::move(result));
}

void ScriptedIcmp::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void ScriptedIcmp::release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

int ScriptedIcmp::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

platform::EchoRequest ScriptedIcmp::lastRequest() const {
    std::lock_guard lock(mutex_);
    return last_;
}

}  // namespace vemo::test
