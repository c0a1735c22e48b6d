#pragma once
// The clock of the running program: QTimer-backed timers, a monotonic tick count and waits that
// keep the event loop serving.

#include "platform/clock/clock.h"

namespace vemo::platform {

class RealClock : public Clock {
  public:
    quint32 tickCount() const override;
    QDateTime now() const override;
    Timer* createTimer(QObject* parent, const QString& name, int intervalMs) override;
    void wait(quint32 ms) override;
};

}  // namespace vemo::platform
