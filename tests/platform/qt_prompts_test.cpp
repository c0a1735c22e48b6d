#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/prompts/qt_prompts.h"
#include "platform/tray/tray.h"

namespace vemo {
namespace {

using platform::PromptButton;
using platform::PromptIcon;

struct SeenBox {
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons;
};

// Waits for the modal box, reads it and acts on it.
void onModalBox(SeenBox* seen, const std::function<void(QMessageBox*)>& act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, seen, act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll->stop();
        poll->deleteLater();
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->format = box->textFormat();
        seen->icon = box->icon();
        for (QAbstractButton* b : box->buttons()) seen->buttons.append(box->standardButton(b));
        act(box);
    });
    poll->start(5);
}

TEST(QtPrompts, QuestionShowsPlainTextAndReturnsTheClickedButton) {
    platform::QtPrompts prompts;
    SeenBox seen;
    onModalBox(&seen, [](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    const QString markup = QStringLiteral("<b>server</b> said <a href='x'>hi</a>");
    const PromptButton answer =
        prompts.message(nullptr, PromptIcon::Question, QStringLiteral("caption"), markup,
                        {PromptButton::Yes, PromptButton::No});
    EXPECT_EQ(answer, PromptButton::No);
    EXPECT_EQ(seen.title, QStringLiteral("caption"));
    EXPECT_EQ(seen.text, markup);
    EXPECT_EQ(seen.format, Qt::PlainText);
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
    for (const auto& c : cases) {
        platform::QtPrompts prompts;
        SeenBox seen;
        onModalBox(&seen, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        EXPECT_EQ(prompts.message(nullptr, c.icon, "t", "x", {PromptButton::Ok}), PromptButton::Ok);
        EXPECT_EQ(seen.icon, c.box);
        EXPECT_EQ(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }
}

TEST(QtPrompts, DismissedBoxGivesAButtonItOffered) {
    platform::QtPrompts prompts;
    SeenBox seen;
    onModalBox(&seen, [](QMessageBox* box) { box->reject(); });
    EXPECT_EQ(prompts.message(nullptr, PromptIcon::Warning, "t", "x", {PromptButton::Ok}),
              PromptButton::Ok);
}

TEST(QtPrompts, BalloonsWithoutATrayAreDropped) {
    platform::QtPrompts prompts;
    prompts.balloon("title", "text", PromptIcon::Information, 10000);
    QObject owner;
    platform::Tray* tray = platform::createSystemTray(&owner);
    tray->setEnabled(true);
    prompts.setTray(tray);
    prompts.balloon("title", "text", PromptIcon::Information, 10000);
    delete tray;
    prompts.balloon("title", "text", PromptIcon::Information, 10000);
    SUCCEED();
}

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
