#pragma once
// A blocking exchange without a frozen window: the work runs on a worker thread while the UI
// thread keeps painting and serving timers; the user's input (keys, mouse, wheel, touch, a
// window close) to the windows open when the wait began is dropped until the work has returned,
// as if the thread were busy. A box opened meanwhile (by a timer) takes input as usual.

#include <functional>
#include <optional>

namespace vemo {

// Called on the UI thread. Elsewhere, or without an application object, runs work directly.
// An exception thrown by work is rethrown here.
void runBlocking(const std::function<void()>& work);

template <typename Result>
Result blockingCall(const std::function<Result()>& work) {
    std::optional<Result> result;
    runBlocking([&] { result.emplace(work()); });
    return std::move(*result);
}

}  // namespace vemo
