#pragma once
// Termination requests from outside (SIGTERM, SIGINT, SIGHUP) delivered as a Qt signal on the
// thread that created the watcher, so the exit path runs like any other handler.

#include <QObject>

namespace vemo::platform {

class TerminationWatcher : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

  signals:
    void terminationRequested(int signalNumber);
};

// Installs the handlers; only one watcher may exist per process (null when one already does or
// the handlers could not be installed).
TerminationWatcher* watchTermination(QObject* parent);

}  // namespace vemo::platform
