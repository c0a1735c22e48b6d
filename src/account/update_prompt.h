#pragma once
// The update prompt `TForm6`: offers the download of a new client version.

#include <QDialog>

class QLabel;
class QPushButton;

namespace vemo {

// Opens the download page in the user's browser, but only a web address ("http://" or
// "https://"): the address comes from the discovery answer. False when nothing was opened.
bool opendownloadpage(const QString& url);

class TForm6 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm6(QWidget* parent = nullptr);

    void FormShow();
    void sButton1Click();  // download
    void sButton2Click();  // later

    QLabel* sLabel1 = nullptr;
    QPushButton* sButton1 = nullptr;
    QPushButton* sButton2 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace vemo
