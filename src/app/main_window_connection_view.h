#pragma once
// The main window as the connection engine's view: the line and protocol choice it reads, the
// controls each connection step locks and unlocks, the status texts and their colour, the
// tray's state and hint.

#include <QObject>

#include "vpn/connection_view.h"

class QLabel;

namespace vemo {

class LineTreeModel;
class MainWindow;

class MainWindowConnectionView : public QObject, public ConnectionView {
    Q_OBJECT
  public:
    // model: the line tree's rows. Both outlive the view.
    MainWindowConnectionView(MainWindow& frm, LineTreeModel& model, QObject* parent = nullptr);

    LineChoice chosenLine() const override;
    QStringList shownLines() const override;
    QString selectedLine() const override;
    QString caption() const override;

    void showLook(ConnectionLook look) override;
    void lockConnect() override;
    void showText(ConnectionField field, const QString& text) override;
    void setHighlighted(ConnectionField field, bool highlighted) override;
    void showChosenLine(const LineChoice& choice) override;
    void askForLine() override;
    void focusLineList() override;
    void tell(platform::PromptIcon icon, const QString& text) override;
    void showTrayHint(const QString& caption) override;
    void minimizeToTray() override;

    QLabel* labelOf(ConnectionField field) const;

  private:
    MainWindow& frm_;
    LineTreeModel& model_;
};

// Font colour of a label: red (in the lightness that reads on the label's palette), or back to
// the normal window text colour.
void setRed(QLabel* label, bool red);
bool isRed(const QLabel* label);

}  // namespace vemo
