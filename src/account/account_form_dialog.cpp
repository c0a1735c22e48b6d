#include "account/account_form_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "core/client_context.h"
#include "core/widget_placement.h"

namespace vemo {

namespace {

constexpr int kMargin = 16;
constexpr int kRowHeight = 30;
constexpr int kCaptionWidth = 118;
constexpr int kEditWidth = 176;
constexpr int kButtonWidth = 90;
constexpr int kButtonGap = 18;
// The captions designed into the windows are the Simplified Chinese ones.
constexpr Language kDesignedLanguage = Language::Simplified;

}  // namespace

AccountFormDialog::AccountFormDialog(const ClientContext& context, const Design& design,
                                     QWidget* parent)
    : QDialog(parent), context_(context), design_(design) {
    setObjectName(QString::fromLatin1(design.name));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (design.staysOnTop) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setFixedSize(design.size);
}

AccountFormDialog::~AccountFormDialog() = default;

void AccountFormDialog::maskAsPassword(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
}

QLineEdit* AccountFormDialog::addField(const char* captionName, const char* editName) {
    const int y = kMargin + kRowHeight * rows_++;
    place(new QLabel(this), captionName, kMargin, y + 3, kCaptionWidth, 18);
    return place(new QLineEdit(this), editName, kMargin + kCaptionWidth + 4, y, kEditWidth, 22);
}

void AccountFormDialog::addButtons(int y) {
    const int left = (width() - 2 * kButtonWidth - kButtonGap) / 2;
    submitButton = place(new QPushButton(this), "sButton1", left, y, kButtonWidth, 28);
    cancelButton = place(new QPushButton(this), "sButton2", left + kButtonWidth + kButtonGap, y,
                         kButtonWidth, 28);
    // Only a click submits: Enter in an edit must not post a half-filled form.
    for (QPushButton* button : {submitButton, cancelButton}) button->setAutoDefault(false);
    connect(submitButton, &QPushButton::clicked, this, [this] { submit(); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    setWindowTitle(captionFor(*design_.windowCaption, kDesignedLanguage));
    applyCaptions(this, design_.captions, kDesignedLanguage);
}

void AccountFormDialog::relabel() {
    setWindowTitle(captionFor(*design_.windowCaption, context_.ui.language));
    applyCaptions(this, design_.captions, context_.ui.language);
}

void AccountFormDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) relabel();
}

}  // namespace vemo
