#pragma once
// The command line as the connection engine's view: no widgets, only text. Each new status text
// (and each new line dialed) is one line on standard output, what the engine or the account
// checks tell the user goes to standard error, and the looks are handed to the connect that
// waits on them.

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/prompts/prompts.h"
#include "vpn/connection_view.h"

namespace vemo::cli {

class CliConnectionView : public ConnectionView {
  public:
    // shown: the area's lines in list order; title: the caption the window would have.
    CliConnectionView(LineChoice chosen, QStringList shown, QString title);

    // Told every look the engine shows, after the view took it.
    void onLook(std::function<void(ConnectionLook)> handler) { lookHandler_ = std::move(handler); }
    // The line connect hands the engine: chosenLine() follows it.
    void choose(const LineChoice& choice) { chosen_ = choice; }
    ConnectionLook lastLook() const { return look_; }

    LineChoice chosenLine() const override { return chosen_; }
    QStringList shownLines() const override { return shown_; }
    QString selectedLine() const override { return chosen_.line; }
    QString caption() const override { return title_; }

    void showLook(ConnectionLook look) override;
    void lockConnect() override {}
    void showText(ConnectionField field, const QString& text) override;
    void setHighlighted(ConnectionField, bool) override {}
    void showChosenLine(const LineChoice& choice) override { chosen_ = choice; }
    void askForLine() override {}
    void focusLineList() override {}
    void tell(platform::PromptIcon icon, const QString& text) override;
    void showTrayHint(const QString&) override {}
    void minimizeToTray() override {}

  private:
    LineChoice chosen_;
    QStringList shown_;
    QString title_;
    QString status_;    // the last status printed
    QString lineText_;  // the last line text printed
    ConnectionLook look_ = ConnectionLook::Idle;
    std::function<void(ConnectionLook)> lookHandler_;
};

// The message boxes and balloons of the account checks and the route steps, as lines on
// standard error; a question is answered with its first button, as a dismissed box is.
class CliPrompts : public platform::Prompts {
  public:
    platform::PromptButton message(QWidget* parent, platform::PromptIcon icon,
                                   const QString& caption, const QString& text,
                                   const QList<platform::PromptButton>& buttons) override;
    void balloon(const QString& title, const QString& text, platform::PromptIcon icon,
                 int timeoutMs) override;
};

// text on standard output as one line (a server's text made printable first).
void printStatusLine(const QString& text);

}  // namespace vemo::cli
