// A blocking exchange: the user's input to the windows of the moment waits out the worker, while
// a box a timer opens meanwhile stays the user's to answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/blocking_call.h"

namespace vemo {
namespace {

void typeKey(QWidget* target, Qt::Key key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void waitFor(const std::atomic<bool>& flag) {
    while (!flag) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// A dialog that the test closes itself after a long grace time, so that a dialog that ignores
// Escape fails the test instead of hanging it.
struct TimerDialog {
    QDialog dialog;
    bool closedByEscape = false;

    void openModal(const std::function<void()>& whileOpen) {
        QTimer::singleShot(0, &dialog, whileOpen);
        QTimer::singleShot(10000, &dialog, [this] { dialog.done(QDialog::Accepted); });
        closedByEscape = dialog.exec() == QDialog::Rejected;
    }
};

TEST(RunBlocking, InputToTheWindowsOfTheMomentWaitsOutTheWorker) {
    QLineEdit edit;
    edit.show();
    std::atomic<bool> release{false};
    QTimer::singleShot(0, [&] {
        typeKey(&edit, Qt::Key_A, QStringLiteral("a"));
        release = true;
    });
    runBlocking([&] { waitFor(release); });
    EXPECT_EQ(edit.text(), QString());
    typeKey(&edit, Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(edit.text(), QStringLiteral("b"));
}

TEST(RunBlocking, ABoxATimerOpensDuringTheWaitClosesWithEscape) {
    QLineEdit edit;
    edit.show();
    std::atomic<bool> release{false};
    TimerDialog box;
    QTimer::singleShot(0, [&] {
        box.openModal([&] { typeKey(&box.dialog, Qt::Key_Escape); });
        release = true;
    });
    runBlocking([&] { waitFor(release); });
    EXPECT_TRUE(box.closedByEscape);
}

TEST(RunBlocking, TheFilterGoesWithTheWorkerWhileABoxStillHoldsTheWait) {
    QLineEdit edit;
    edit.show();
    std::atomic<bool> boxOpen{false};
    std::atomic<bool> workerDone{false};
    TimerDialog box;
    QTimer::singleShot(0, [&] {
        box.openModal([&] {
            boxOpen = true;
            // The worker ends while the box is open; input to the older window is its own again.
            auto* poll = new QTimer(&box.dialog);
            QObject::connect(poll, &QTimer::timeout, &box.dialog, [&, poll] {
                if (!workerDone) return;
                poll->stop();
                QTimer::singleShot(50, &box.dialog, [&] {
                    typeKey(&edit, Qt::Key_A, QStringLiteral("a"));
                    box.dialog.reject();
                });
            });
            poll->start(5);
        });
    });
    runBlocking([&] {
        waitFor(boxOpen);
        workerDone = true;
    });
    EXPECT_EQ(edit.text(), QStringLiteral("a"));
}

TEST(RunBlocking, WorkFailureReachesTheCaller) {
    EXPECT_THROW(runBlocking([] { throw std::runtime_error("refused"); }), std::runtime_error);
}

}  // namespace
}  // namespace vemo
