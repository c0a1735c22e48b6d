#pragma once
// The speed-test dialog `TForm1`: one list line per echo and a retry button. Created once and
// shown without being modal.

#include <QDialog>

class QListWidget;
class QPushButton;

namespace vemo {

class TForm1 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);

    // Captions by the current language.
    void FormShow();
    // Clears the list and asks for a fresh series.
    void Button1Click();

    QListWidget* ListBox1 = nullptr;
    QPushButton* Button1 = nullptr;

  signals:
    void retryRequested();

  protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace vemo
