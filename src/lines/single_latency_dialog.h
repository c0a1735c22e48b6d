#pragma once
// The speed-test dialog `SpeedTestDialog`: one list line per echo and a retry button. Created once
// and shown without being modal.

#include <QDialog>

class QListWidget;
class QPushButton;

namespace vemo {

struct InterfaceLanguage;

class SpeedTestDialog : public QDialog {
    Q_OBJECT
  public:
    // Captioned in ui's language each time it is shown.
    explicit SpeedTestDialog(const InterfaceLanguage& ui, QWidget* parent = nullptr);

    // Captions by the current language.
    void relabel();
    // Clears the list and asks for a fresh series.
    void retry();

    QListWidget* replyList = nullptr;
    QPushButton* retryButton = nullptr;

  signals:
    void retryRequested();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    const InterfaceLanguage& ui_;
};

}  // namespace vemo
