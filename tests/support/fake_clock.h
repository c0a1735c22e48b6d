#pragma once
// A clock whose time moves only when the test (or a wait in the code under test) advances it.
// Due timers fire in time order, repeating ones as often as their period fits.

#include <QDateTime>
#include <QList>
#include <QPointer>

#include "platform/clock/clock.h"

namespace vemo::test {

class FakeTimer;

class FakeClock : public platform::Clock {
  public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(12, 0)));

    quint32 tickCount() const override { return static_cast<quint32>(elapsed_); }
    QDateTime now() const override { return start_.addMSecs(elapsed_); }
    platform::Timer* createTimer(QObject* parent, const QString& name, int intervalMs) override;
    // Advances the fake time by ms, firing what falls due meanwhile.
    void wait(quint32 ms) override { advance(ms); }

    // Moves time forward by ms: every due timer fires at its due time (earliest first, then in
    // creation order), posted events are processed after each one and at the end.
    void advance(qint64 ms);
    qint64 elapsedMs() const { return elapsed_; }
    // Names of the timers that fired, in order.
    const QStringList& fired() const { return fired_; }

  private:
    friend class FakeTimer;
    FakeTimer* nextDue(qint64 limit) const;

    QDateTime start_;
    qint64 elapsed_ = 0;
    QList<QPointer<FakeTimer>> timers_;
    QStringList fired_;
};

class FakeTimer : public platform::Timer {
    Q_OBJECT
  public:
    FakeTimer(FakeClock& clock, QObject* parent, int intervalMs);

    void setInterval(int ms) override;
    int interval() const override { return interval_; }
    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }

    bool armed() const { return enabled_ && interval_ > 0; }
    qint64 due() const { return due_; }
    void fire();

  private:
    void rearm();

    FakeClock& clock_;
    int interval_;
    bool enabled_ = false;
    qint64 due_ = 0;
};

}  // namespace vemo::test
