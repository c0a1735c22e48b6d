#include "core/blocking_call.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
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

// Drops input only to the windows that were open when the wait began: a box that a timer opens
// during the wait is the user's to answer, and the filter goes as soon as the worker is done,
// even when the wait's own loop only returns after such a box was closed.
class InputDropper : public QObject {
  public:
    explicit InputDropper(QCoreApplication* app) : app_(app) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible()) known_.append(widget);
        for (QWindow* window : QGuiApplication::allWindows())
            if (window->isVisible()) known_.append(window);
        app_->installEventFilter(this);
    }
    ~InputDropper() override { stop(); }
    void stop() { app_->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (isUserInput(watched, event) && wasThere(watched)) return true;
        return QObject::eventFilter(watched, event);
    }

  private:
    bool wasThere(QObject* watched) const {
        QObject* top = watched;
        if (auto* widget = qobject_cast<QWidget*>(watched))
            top = widget->window();
        else if (!qobject_cast<QWindow*>(watched))
            return true;
        return std::any_of(known_.begin(), known_.end(),
                           [top](const QPointer<QObject>& known) { return known == top; });
    }

    QCoreApplication* app_;
    QList<QPointer<QObject>> known_;
};

}  // namespace

void runBlocking(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    InputDropper dropper(app);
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
            &loop,
            [&loop, &dropper] {
                dropper.stop();
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    if (!done) loop.exec();
    worker.join();
    dropper.stop();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vemo
