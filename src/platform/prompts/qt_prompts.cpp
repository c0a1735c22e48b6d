/*
 * Shows modal message boxes and sends balloons to the tray icon or, without one, to the desktop's
 * notification service. A message goes out through boxIcon and boxButton, and the answer comes
 * back by matching the clicked widget against the buttons added. The tray is chosen anew for each
 * balloon, since it may appear, hide or be destroyed between two calls.
 */
#include "platform/prompts/qt_prompts.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "platform/notify/desktop_notifications.h"

namespace vemo::platform {

namespace {

QMessageBox::Icon boxIcon(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Information:
            return QMessageBox::Information;
        case PromptIcon::Warning:
            return QMessageBox::Warning;
        case PromptIcon::Error:
            return QMessageBox::Critical;
        case PromptIcon::Question:
            return QMessageBox::Question;
        case PromptIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton boxButton(PromptButton button) {
    switch (button) {
        case PromptButton::Ok:
            return QMessageBox::Ok;
        case PromptButton::Cancel:
            return QMessageBox::Cancel;
        case PromptButton::Yes:
            return QMessageBox::Yes;
        case PromptButton::No:
            return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

}  // namespace

QtPrompts::QtPrompts() : notifications_(std::make_unique<DesktopNotifications>()) {}

QtPrompts::QtPrompts(const QDBusConnection& notificationBus)
    : notifications_(std::make_unique<DesktopNotifications>(notificationBus)) {}

// Defined here because the header only declares DesktopNotifications, and unique_ptr needs the
// complete type to delete it.
QtPrompts::~QtPrompts() = default;

PromptButton QtPrompts::message(QWidget* parent, PromptIcon icon, const QString& caption,
                                const QString& text, const QList<PromptButton>& buttons) {
    // At least one button is needed: the default button and the answer to a dismissed box are both
    // taken from the first.
    const QList<PromptButton> offered = buttons.isEmpty() ? QList{PromptButton::Ok} : buttons;
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::NoButton, parent);
    // Server replies and operating-system texts end up here: never interpret them as markup.
    box.setTextFormat(Qt::PlainText);
    // Whatever a message says (an address to open by hand, an error to report) can be copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QList<std::pair<QAbstractButton*, PromptButton>> added;
    for (PromptButton b : offered)
        added.append(std::pair<QAbstractButton*, PromptButton>(box.addButton(boxButton(b)), b));
    box.setDefaultButton(qobject_cast<QPushButton*>(added.first().first));
    // Blocks in a nested event loop, so timers and other events still run before the answer is
    // returned.
    box.exec();
    for (const auto& [widget, choice] : added) {
        if (box.clickedButton() == widget) return choice;
    }
    // clickedButton() is null when the box was closed by Escape and Qt found no escape button
    // among those offered.
    return offered.first();
}

// tray_ is a QPointer and turns null when the tray is destroyed, so both tests are needed before
// it is used.
void QtPrompts::balloon(const QString& title, const QString& text, PromptIcon icon, int timeoutMs) {
    // A balloon of an icon no tray shows would be seen by nobody.
    if (tray_ && tray_->shown())
        tray_->showBalloon(title, text, icon, timeoutMs);
    else
        notifications_->notify(title, text, icon, timeoutMs);
}

}  // namespace vemo::platform
