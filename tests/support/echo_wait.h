#pragma once
// Serves the event loop until a condition holds (results posted to the UI thread arrive
// meanwhile) or the time runs out.

#include <chrono>
#include <functional>

namespace vemo::test {

bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace vemo::test
