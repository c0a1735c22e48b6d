/*
 * Polls a condition every 5 ms from a timer in a nested event loop, so queued events are served
 * between checks.
 */
#include "echo_wait.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace vemo::test {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    if (done()) return true;
    QDeadlineTimer deadline(timeout);
    QEventLoop loop;
    QTimer check;
    bool met = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        // Checked before the deadline, so success at the last tick counts.
        met = done();
        if (met || deadline.hasExpired()) loop.quit();
    });
    check.start(5);
    loop.exec();
    return met;
}

}  // namespace vemo::test
