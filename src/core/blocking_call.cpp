#include "core/blocking_call.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <exception>
#include <thread>

namespace vemo {

namespace {

bool isUserInput(const QObject* watched, const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
            return true;
        // A close asked by the window manager; the program's own closes are not spontaneous.
        case QEvent::Close:
            return watched->isWidgetType() && event->spontaneous();
        default:
            return false;
    }
}

class InputDropper : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return isUserInput(watched, event) || QObject::eventFilter(watched, event);
    }
};

}  // namespace

void runblocking(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    InputDropper dropper;
    app->installEventFilter(&dropper);
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    if (!done) loop.exec();
    worker.join();
    app->removeEventFilter(&dropper);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vemo
