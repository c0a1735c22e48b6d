#pragma once
// What the login reads from its user: on a terminal, a prompt on standard error and the answer
// without echo for a password; otherwise one line of standard input, so a script can pipe the
// password in without it ever being an argument.

#include <QString>
#include <optional>

namespace vemo::cli {

// Longer lines are no password or user name; refusing them keeps a runaway pipe bounded.
inline constexpr int kMaxInputBytes = 1024;

bool standardInputIsTerminal();

// One line of standard input without its line end; none at the end of input, for a longer
// line, or for one holding a control character. On a terminal, prompt is shown first and the
// typed text is not echoed when hidden is set.
std::optional<QString> readInputLine(const QString& prompt, bool hidden);

// A server's or a user's text made safe to print on a terminal: control characters (escape
// sequences among them) become U+FFFD.
QString printable(const QString& text);

}  // namespace vemo::cli
