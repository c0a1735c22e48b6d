/*
 * Implements the clock on Qt's event loop and the standard steady clock. Timers forward a QTimer's
 * timeout, so they fire only while their thread runs an event loop. A wait runs a nested loop, so
 * other slots may run and change the caller's state before it returns.
 */
#include "platform/clock/real_clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>

namespace vemo::platform {

namespace {

// A timer that, like the window timers it stands for, never fires with interval 0 and restarts
// its period whenever it is enabled or its interval changes.
class QtBackedTimer : public Timer {
  public:
    QtBackedTimer(QObject* parent, int intervalMs) : Timer(parent), interval_(intervalMs) {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &Timer::timeout);
    }

    void setInterval(int ms) override {
        interval_ = ms;
        restart();
    }
    int interval() const override { return interval_; }
    void setEnabled(bool on) override {
        enabled_ = on;
        restart();
    }
    bool enabled() const override { return enabled_; }

  private:
    void restart() {
        timer_.stop();
        // At interval 0 the timer stays enabled but silent; a later setInterval(50) starts it
        // without another setEnabled.
        if (enabled_ && interval_ > 0) timer_.start(interval_);
    }

    QTimer timer_;
    int interval_;
    bool enabled_ = false;
};

bool applicationEnding() {
    return QCoreApplication::instance() == nullptr || QCoreApplication::closingDown();
}

}  // namespace

quint32 RealClock::tickCount() const {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Keeps the low 32 bits, so the count wraps after about 49.7 days; unsigned subtraction still
    // spans a wrap (5 - 4294967290 = 11).
    return static_cast<quint32>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

QDateTime RealClock::now() const {
    return QDateTime::currentDateTime();
}

Timer* RealClock::createTimer(QObject* parent, const QString& name, int intervalMs) {
    auto* timer = new QtBackedTimer(parent, intervalMs);
    timer->setObjectName(name);
    return timer;
}

void RealClock::wait(quint32 ms) {
    if (applicationEnding()) return;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Without this a quitting application would be held until the deadline.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop,
                     &QEventLoop::quit);
    // QTimer takes an int, so longer waits are capped at 2147483647 ms, about 24.8 days.
    deadline.start(static_cast<int>(std::min<quint32>(ms, INT32_MAX)));
    loop.exec();
}

}  // namespace vemo::platform
