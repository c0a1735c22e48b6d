#pragma once
// Time seam: every timer of the main window and every wait of the client goes through a Clock,
// so tests can run long deadlines in no time with the same handler code.

#include <QDateTime>
#include <QObject>
#include <QString>

namespace vemo::platform {

class Timer : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;

  signals:
    void timeout();
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; wraps like a 32-bit tick count.
    virtual quint32 tickCount() const = 0;
    virtual QDateTime now() const = 0;
    // A disabled timer owned by parent, named for the control it stands for.
    virtual Timer* createTimer(QObject* parent, const QString& name, int intervalMs) = 0;
    // Keeps the event loop serving (timers, input, painting) for ms without spinning a core;
    // returns early once the application is terminating.
    virtual void wait(quint32 ms) = 0;
};

}  // namespace vemo::platform
