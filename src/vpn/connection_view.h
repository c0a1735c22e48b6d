#pragma once
// What the connection engine shows and asks while it connects, monitors and changes lines. The
// window is one such view; the command line is another. A view only shows: the engine's state
// and timers stay in the engine, and every line it dials comes to it as a LineChoice.

#include <QString>
#include <QStringList>

#include "platform/prompts/prompts.h"
#include "vpn/line_choice.h"

namespace vemo {

// Which controls are usable and what the tray shows, by the connection's step.
enum class ConnectionLook {
    Dialing,               // only disconnect usable; line choice, protocol and tests locked
    Idle,                  // after a disconnect: everything usable again
    Failed,                // after a failed dial or a deadline: line choice usable again
    FailedWithEncryption,  // the same, the encryption choice unlocked as well
    Connected,             // tests, line list and games locked; disconnect usable; tray shows up
};

// The texts of a connection the view shows.
enum class ConnectionField {
    Status,        // the status line
    Protocol,      // the chosen protocol
    Line,          // the line being dialed or connected
    Traffic,       // bytes and online time
    LocalAddress,  // the address the tunnel got (shown by the address query, cleared here)
    Panel0,        // the status bar's panels
    Panel1,
    Panel2,
};

class ConnectionView {
  public:
    virtual ~ConnectionView() = default;

    // The line, protocol and encryption the view has chosen now: the line changes go on from
    // its area and protocol.
    virtual LineChoice chosenLine() const = 0;
    // The names of the current area's lines in the order the view lists them.
    virtual QStringList shownLines() const = 0;
    // The line the user has selected in that list; empty when none.
    virtual QString selectedLine() const = 0;
    // The caption of the view (the window title), for the tray's hint and the balloon.
    virtual QString caption() const = 0;

    virtual void showLook(ConnectionLook look) = 0;
    // The dial has started: connect is not usable until it ends.
    virtual void lockConnect() = 0;
    virtual void showText(ConnectionField field, const QString& text) = 0;
    // A text in the connection's colour (red), or back in the normal one.
    virtual void setHighlighted(ConnectionField field, bool highlighted) = 0;
    // A line change moved on to choice: the view selects it as the user would.
    virtual void showChosenLine(const LineChoice& choice) = 0;
    // The connect found no line chosen: the view asks for one.
    virtual void askForLine() = 0;
    // The one-key change starts from the line list.
    virtual void focusLineList() = 0;
    // A message the user must acknowledge before the engine goes on.
    virtual void tell(platform::PromptIcon icon, const QString& text) = 0;
    // The tray's hint while connected.
    virtual void showTrayHint(const QString& caption) = 0;
    // The connected notice hides the view when the preferences ask.
    virtual void minimizeToTray() = 0;
};

}  // namespace vemo
