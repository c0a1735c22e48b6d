/*
 * Asks whether to fetch a newer version or carry on. The constructor builds the controls without
 * texts, and showEvent() fills them in through relabel(). The two buttons then end the dialog:
 * download() opens the page, records the choice and accepts, while later() just rejects.
 */
#include "account/update_prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/client_context.h"
#include "core/localization.h"
#include "core/readable_colour.h"
#include "core/web_page.h"

namespace vemo {

namespace {

// The designed sizes at the font the prompt was drawn for; a larger font grows it.
constexpr int kMargin = 16;
constexpr int kTopMargin = 12;
// With the side margins the prompt is at least 328 + 2 × 16 = 360 wide; the buttons need 2 × 90 +
// 20 = 200 of the inner 328.
constexpr int kMessageWidth = 328;
constexpr int kMessageHeight = 80;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 20;

}  // namespace

UpdatePrompt::UpdatePrompt(const ClientContext& context, const QString& downloadUrl,
                           QWidget* parent)
    : QDialog(parent), context_(context), downloadUrl_(downloadUrl) {
    setObjectName(QStringLiteral("Form6"));
    // CustomizeWindowHint switches off the default title bar hints, so only the ones listed here
    // are requested.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    messageLabel = new QLabel(this);
    messageLabel->setObjectName(QStringLiteral("sLabel1"));
    messageLabel->setWordWrap(true);
    // Keeps QLabel from guessing whether a text is rich text and interpreting characters in it as
    // markup.
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setMinimumSize(kMessageWidth, kMessageHeight);
    QPalette red = messageLabel->palette();
    red.setColor(QPalette::WindowText, readableOnWindow(Qt::red, red));
    messageLabel->setPalette(red);
    downloadButton = new QPushButton(this);
    downloadButton->setObjectName(QStringLiteral("sButton1"));
    laterButton = new QPushButton(this);
    laterButton->setObjectName(QStringLiteral("sButton2"));
    arrange();
    connect(downloadButton, &QPushButton::clicked, this, &UpdatePrompt::download);
    connect(laterButton, &QPushButton::clicked, this, &UpdatePrompt::later);
}

// The designed arrangement, growing with the font: the text over the two buttons.
void UpdatePrompt::arrange() {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kButtonGap);
    // This stretch and the one after the loop share the spare width equally, which centres the two
    // buttons.
    buttons->addStretch();
    for (QPushButton* button : {downloadButton, laterButton}) {
        button->setMinimumSize(kButtonWidth, kButtonHeight);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(kMargin, kTopMargin, kMargin, kTopMargin);
    whole->addWidget(messageLabel);
    whole->addLayout(buttons);
    // Ties the dialog to its layout's size hint: the user cannot resize it, but it follows when a
    // longer text or larger font needs more room.
    whole->setSizeConstraint(QLayout::SetFixedSize);
}

void UpdatePrompt::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, and need no new texts. Each show by the program itself sets them again in the
    // language then in use.
    if (!event->spontaneous()) relabel();
}

void UpdatePrompt::relabel() {
    setWindowTitle(context_.ui.text(QStringLiteral("Update"), QStringLiteral("软件更新")));
    messageLabel->setText(
        context_.ui.text(QStringLiteral("There have been updated version, the old version may not "
                                        "be available, we strongly recommend that you download "
                                        "the latest version"),
                         QStringLiteral("已经有新版，请立即下载更新，否则可能无法使用")));
    downloadButton->setText(
        context_.ui.text(QStringLiteral("Download"), QStringLiteral("立即下载")));
    laterButton->setText(context_.ui.text(QStringLiteral("Cancel"), QStringLiteral("下次再说")));
}

void UpdatePrompt::download() {
    openWebPage(context_, this, downloadUrl_);
    // Set before accept(), so the choice is already recorded when the dialog finishes and its
    // caller continues.
    downloadChosen_ = true;
    accept();
}

// Closing the window or pressing Escape also ends in QDialog's reject(), so both count as choosing
// this button.
void UpdatePrompt::later() {
    reject();
}

}  // namespace vemo
