#include "app/first_login_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include "account/login_dialog.h"
#include "account/login_store.h"
#include "app/main_window.h"

namespace vemo {

namespace {

constexpr int kFirstPaintWaitMs = 1000;

// Ends a wait once the display has exposed the window it watches.
class ExposeWatch : public QObject {
  public:
    ExposeWatch(QWindow* window, QEventLoop* loop) : window_(window), loop_(loop) {
        window_->installEventFilter(this);
    }
    ~ExposeWatch() override { window_->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window handles the expose (and paints) once this returns.
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed())
            loop_->quit();
        return false;
    }

  private:
    QWindow* window_;
    QEventLoop* loop_;
};

void waitUntilOnScreen(LoginDialog& dialog) {
    QWindow* window = dialog.windowHandle();
    if (!window || window->isExposed()) return;
    QEventLoop loop;
    const ExposeWatch watch(window, &loop);
    QTimer::singleShot(kFirstPaintWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void showLoginDialogFirst(LoginDialog& dialog) {
    dialog.restoreStoredLogin = restoreRememberedLogin;
    dialog.restoreChoices();
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    waitUntilOnScreen(dialog);
    // The expose has been answered with a paint; hand it to the display before going on.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void loginWithShownDialog(MainWindow& frm, LoginDialog& dialog) {
    frm.hooks.runLogin = [&frm, &dialog] {
        dialog.attachMainForm(&frm);
        if (frm.hooks.setupLoginDialog) frm.hooks.setupLoginDialog(dialog);
        frm.activeLoginDialog = &dialog;
        dialog.exec();
        frm.activeLoginDialog = nullptr;
    };
}

}  // namespace vemo
