/*
 * Checks message boxes and tray balloons against real Qt objects. A message call blocks while its
 * modal box is open, so each box test first arms a timer that finds the box from within the
 * running event loop, copies what it shows and then closes it. The call can then return and the
 * test compares the copy with what it asked for. Balloon tests hand the prompts a tray that only
 * records, so a dropped balloon shows as a missing entry.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/prompts/qt_prompts.h"
#include "platform/tray/tray.h"
#include "support/qt_print.h"

namespace vemo {
namespace {

using platform::PromptButton;
using platform::PromptIcon;

// Prompts whose balloons never reach the desktop of whoever runs the tests: a bus connection that
// was never made stands for a session without a notification service.
platform::QtPrompts promptsWithoutDesktopBus() {
    // Building a QDBusConnection from a name only looks that name up and opens nothing, so an
    // unregistered name gives a disconnected object.
    return platform::QtPrompts(QDBusConnection(QStringLiteral("vemo-test-no-session-bus")));
}

// Copies of the box's properties, so that the assertions need no box once message() has returned.
struct SeenBox {
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextInteractionFlags interaction;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
};

// Waits for the modal box, reads it and acts on it.
void onModalBox(SeenBox* seen, const std::function<void(QMessageBox*)>& act) {
    // On the heap, because this function returns before the box is even opened. The caller arms it
    // first and keeps seen alive until message() returns.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, seen, act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No modal widget yet, or one that is not a message box: leave the timer running and look
        // again at the next tick.
        if (!box) return;
        poll->stop();
        // The timer is still emitting its own timeout here, so it may only be deleted later, from
        // the event loop.
        poll->deleteLater();
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->format = box->textFormat();
        seen->interaction = box->textInteractionFlags();
        seen->icon = box->icon();
        for (QAbstractButton* b : box->buttons()) seen->buttons.append(box->standardButton(b));
        // Must come last and must close the box: reading it comes first, and message() stays
        // blocked until the box is finished.
        act(box);
    });
    poll->start(5);
}

TEST(QtPrompts, QuestionShowsPlainTextAndReturnsTheClickedButton) {
    platform::QtPrompts prompts = promptsWithoutDesktopBus();
    SeenBox seen;
    onModalBox(&seen, [](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    // Qt's automatic format detection would take this string for rich text and render the link.
    const QString markup = QStringLiteral("<b>server</b> said <a href='x'>hi</a>");
    const PromptButton answer =
        prompts.message(nullptr, PromptIcon::Question, QStringLiteral("caption"), markup,
                        {PromptButton::Yes, PromptButton::No});
    EXPECT_EQ(answer, PromptButton::No);
    EXPECT_EQ(seen.title, QStringLiteral("caption"));
    EXPECT_EQ(seen.text, markup);
    // text() returns the string as it was set under any format, so only this check shows that the
    // tags are displayed literally.
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_TRUE(seen.interaction.testFlag(Qt::TextSelectableByMouse)) << "the text can be copied";
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons.size(), 2);
    EXPECT_TRUE(seen.buttons.contains(QMessageBox::Yes));
    EXPECT_TRUE(seen.buttons.contains(QMessageBox::No));
}

TEST(QtPrompts, IconsMapToTheirBoxes) {
    const struct {
        PromptIcon icon;
        QMessageBox::Icon box;
    } cases[] = {{PromptIcon::None, QMessageBox::NoIcon},
                 {PromptIcon::Information, QMessageBox::Information},
                 {PromptIcon::Warning, QMessageBox::Warning},
                 {PromptIcon::Error, QMessageBox::Critical}};
    // The poll deletes itself after one box, so each case arms a new one with a fresh SeenBox.
    for (const auto& c : cases) {
        platform::QtPrompts prompts = promptsWithoutDesktopBus();
        SeenBox seen;
        onModalBox(&seen, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        EXPECT_EQ(prompts.message(nullptr, c.icon, "t", "x", {PromptButton::Ok}), PromptButton::Ok);
        EXPECT_EQ(seen.icon, c.box);
        // For PromptIcon::None the expected icon equals SeenBox's default; the button list shows
        // that the box was really read.
        EXPECT_EQ(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }
}

TEST(QtPrompts, DismissedBoxGivesAButtonItOffered) {
    platform::QtPrompts prompts = promptsWithoutDesktopBus();
    SeenBox seen;
    // reject() closes the dialog without a click, as Escape does. The caller must still get one of
    // the buttons it offered, here the only one.
    onModalBox(&seen, [](QMessageBox* box) { box->reject(); });
    EXPECT_EQ(prompts.message(nullptr, PromptIcon::Warning, "t", "x", {PromptButton::Ok}),
              PromptButton::Ok);
}

// A tray that keeps the balloons it is given.
class RecordingTray : public platform::Tray {
  public:
    bool available() const override { return onDesktop; }
    void setEnabled(bool on) override { enabled_ = on; }
    bool enabled() const override { return enabled_; }
    // Being switched on is not enough: the desktop must offer a tray too.
    bool shown() const override { return onDesktop && enabled_; }
    void setHint(const QString&) override {}
    QString hint() const override { return {}; }
    void setMenu(QMenu*) override {}
    // Records without asking shown(), so any filtering the tests see was done by the prompts.
    void showBalloon(const QString& title, const QString& text, PromptIcon, int) override {
        balloons << title + ": " + text;
    }

    bool onDesktop = true;
    QStringList balloons;

  private:
    // Starts off, which is what the "tray off" balloon relies on.
    bool enabled_ = false;
};

TEST(QtPrompts, BalloonsReachOnlyAShownTrayAndAreDroppedOtherwise) {
    platform::QtPrompts prompts = promptsWithoutDesktopBus();
    // With no tray set, the call has to return quietly.
    prompts.balloon("title", "no tray yet", PromptIcon::Information, 10000);
    auto* tray = new RecordingTray;
    prompts.setTray(tray);
    prompts.balloon("title", "tray off", PromptIcon::Information, 10000);
    tray->setEnabled(true);
    prompts.balloon("title", "shown", PromptIcon::Information, 10000);
    tray->onDesktop = false;
    prompts.balloon("title", "no tray on this desktop", PromptIcon::Information, 10000);
    // Of the four balloons so far, only the one sent while the tray was both enabled and on the
    // desktop is kept. This is checked before the delete because the list lives in the tray.
    EXPECT_EQ(tray->balloons, QStringList{"title: shown"});
    delete tray;
    // The prompts hold the tray weakly: a tray that is gone takes no balloon.
    prompts.balloon("title", "tray gone", PromptIcon::Information, 10000);
}

// The setting and the hint must read back as they were set even if no icon can be displayed; the
// balloon only has to return.
TEST(SystemTray, KeepsItsStateWhereTheDesktopHasNoTray) {
    QObject owner;
    platform::Tray* tray = platform::createSystemTray(&owner);
    EXPECT_FALSE(tray->enabled());
    tray->setHint(QStringLiteral("塔沃加速器 v8.1"));
    tray->setEnabled(true);
    EXPECT_TRUE(tray->enabled());
    EXPECT_EQ(tray->hint(), QStringLiteral("塔沃加速器 v8.1"));
    tray->showBalloon("t", "x", PromptIcon::Warning, 1000);
    tray->setEnabled(false);
    EXPECT_FALSE(tray->enabled());
}

}  // namespace
}  // namespace vemo
