/*
 * Moves a test clock from one due timer to the next. advance() takes the earliest armed timer from
 * nextDue(), sets the time to its due time, fires it and serves posted events before looking
 * again, so timers a handler starts or stops are respected.
 */
#include "support/fake_clock.h"

#include <QCoreApplication>

namespace vemo::test {

FakeClock::FakeClock(QDateTime start) : start_(std::move(start)) {}

platform::Timer* FakeClock::createTimer(QObject* parent, const QString& name, int intervalMs) {
    auto* timer = new FakeTimer(*this, parent, intervalMs);
    timer->setObjectName(name);
    timers_.append(timer);
    return timer;
}

FakeTimer* FakeClock::nextDue(qint64 limit) const {
    FakeTimer* best = nullptr;
    for (const QPointer<FakeTimer>& timer : timers_) {
        if (!timer || !timer->armed() || timer->due() > limit) continue;
        // The strict comparison keeps the timer created first when two are due together.
        if (!best || timer->due() < best->due()) best = timer;
    }
    return best;
}

void FakeClock::advance(qint64 ms) {
    const qint64 target = elapsed_ + std::max<qint64>(ms, 0);
    QCoreApplication::processEvents();
    while (FakeTimer* timer = nextDue(target)) {
        // A 100 ms timer enabled at 0 fires at 100 and 200 during advance(250), and the clock ends
        // at 250. A handler may itself call wait() and move the time further; std::max keeps it
        // from going back.
        elapsed_ = std::max(elapsed_, timer->due());
        fired_.append(timer->objectName());
        timer->fire();
        QCoreApplication::processEvents();
    }
    elapsed_ = std::max(elapsed_, target);
    QCoreApplication::processEvents();
}

FakeTimer::FakeTimer(FakeClock& clock, QObject* parent, int intervalMs)
    : platform::Timer(parent), clock_(clock), interval_(intervalMs) {}

void FakeTimer::setInterval(int ms) {
    interval_ = ms;
    rearm();
}

void FakeTimer::setEnabled(bool on) {
    enabled_ = on;
    rearm();
}

void FakeTimer::rearm() {
    due_ = clock_.elapsedMs() + interval_;
}

void FakeTimer::fire() {
    // The next period starts now, so a handler that disables or re-arms the timer has the last
    // word.
    due_ = clock_.elapsedMs() + interval_;
    emit timeout();
}

}  // namespace vemo::test
