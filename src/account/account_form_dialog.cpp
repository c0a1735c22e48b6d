#include "account/account_form_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/client_context.h"

namespace vemo {

namespace {

// The designed sizes at the font the windows were drawn for; with a larger font the rows and
// columns grow and the dialog with them.
constexpr int kMargin = 16;
// Rows are 30 pixels apart at the designed font: an edit's 22 and the gap.
constexpr int kRowHeight = 22;
constexpr int kRowGap = 8;
constexpr int kCaptionWidth = 118;
constexpr int kEditWidth = 176;
constexpr int kColumnGap = 4;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 18;
// The captions designed into the windows are the Simplified Chinese ones.
constexpr Language kDesignedLanguage = Language::Simplified;

}  // namespace

AccountFormDialog::AccountFormDialog(const ClientContext& context, const Design& design,
                                     QWidget* parent)
    : QDialog(parent), context_(context), design_(design), rows_(new QGridLayout) {
    setObjectName(QString::fromLatin1(design.name));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (design.staysOnTop) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    rows_->setHorizontalSpacing(kColumnGap);
    rows_->setVerticalSpacing(kRowGap);
    rows_->setColumnMinimumWidth(0, kCaptionWidth);
    rows_->setColumnMinimumWidth(1, kEditWidth);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    whole->addLayout(rows_);
    // Fixed, as designed, but as large as the font in use needs.
    whole->setSizeConstraint(QLayout::SetFixedSize);
}

AccountFormDialog::~AccountFormDialog() = default;

void AccountFormDialog::maskAsPassword(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
}

QLineEdit* AccountFormDialog::addField(const char* captionName, const char* editName) {
    const int row = rows_->rowCount();
    auto* caption = new QLabel(this);
    caption->setObjectName(QString::fromLatin1(captionName));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(editName));
    // The caption names its edit for screen readers, in whatever language it shows.
    caption->setBuddy(edit);
    rows_->setRowMinimumHeight(row, kRowHeight);
    rows_->addWidget(caption, row, 0, Qt::AlignVCenter);
    rows_->addWidget(edit, row, 1, Qt::AlignVCenter);
    return edit;
}

QLabel* AccountFormDialog::addNote(const char* name) {
    const int row = rows_->rowCount();
    auto* note = new QLabel(this);
    note->setObjectName(QString::fromLatin1(name));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    rows_->setRowMinimumHeight(row, kRowHeight);
    rows_->addWidget(note, row, 0, 1, 2, Qt::AlignVCenter);
    return note;
}

void AccountFormDialog::addButtons() {
    submitButton = new QPushButton(this);
    submitButton->setObjectName(QStringLiteral("sButton1"));
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName(QStringLiteral("sButton2"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kButtonGap);
    buttons->addStretch();
    for (QPushButton* button : {submitButton, cancelButton}) {
        button->setMinimumSize(kButtonWidth, kButtonHeight);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
    // Return in an edit submits the form (its checks refuse what is missing); Return on the
    // focused cancel button still cancels.
    submitButton->setDefault(true);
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
