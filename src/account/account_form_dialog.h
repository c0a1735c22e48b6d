#pragma once
// The frame both account dialogs share: a fixed-size window with a system menu only, a column of
// captioned edits, a submit and a cancel button, and captions set in the language in use each
// time it is shown. Return submits; the window is as large as its font needs.

#include <QDialog>
#include <span>

#include "core/localization.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vemo {

struct ClientContext;

class AccountFormDialog : public QDialog {
    Q_OBJECT
  public:
    ~AccountFormDialog() override;

    // The checks in order, the post and its answer; closes the dialog on success only.
    virtual void submit() = 0;
    // Captions in the language in use.
    void relabel();

    QPushButton* submitButton = nullptr;  // sButton1
    QPushButton* cancelButton = nullptr;  // sButton2

  protected:
    struct Design {
        const char* name;
        const CaptionRow* windowCaption;
        std::span<const CaptionRow> captions;
        bool staysOnTop = false;
    };
    AccountFormDialog(const ClientContext& context, const Design& design, QWidget* parent);

    // The next row: a caption label and its edit, with their control names; the caption is the
    // edit's buddy.
    QLineEdit* addField(const char* captionName, const char* editName);
    // The next row: a note across both columns, wrapped when it is long.
    QLabel* addNote(const char* name);
    // A password edit: its text shows as "*", one per character (Qt's own mask is a dot).
    static void maskAsPassword(QLineEdit* edit);
    // The two buttons under the rows; the last controls, so the designed captions are set here.
    void addButtons();

    void showEvent(QShowEvent* event) override;

    const ClientContext& context_;

  private:
    Design design_;
    QGridLayout* rows_;
};

}  // namespace vemo
