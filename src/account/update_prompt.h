#pragma once
// The update prompt `UpdatePrompt`: offers the download of a new client version.

#include <QDialog>

class QLabel;
class QPushButton;

namespace vemo {

struct ClientContext;

class UpdatePrompt : public QDialog {
    Q_OBJECT
  public:
    // downloadUrl is the page the download button opens.
    UpdatePrompt(const ClientContext& context, const QString& downloadUrl,
                 QWidget* parent = nullptr);

    // The user chose the download (the page was asked to open).
    bool downloadChosen() const { return downloadChosen_; }

    void relabel();
    void download();  // download
    void later();     // later

    QLabel* messageLabel = nullptr;
    QPushButton* downloadButton = nullptr;
    QPushButton* laterButton = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void arrange();

    const ClientContext& context_;
    QString downloadUrl_;
    bool downloadChosen_ = false;
};

}  // namespace vemo
