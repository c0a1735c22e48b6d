#include "cli/cli_connection_view.h"

#include <cstdio>

#include "cli/cli_commands.h"
#include "cli/cli_terminal.h"

namespace vemo::cli {

namespace {

// The engine's texts may hold line breaks of their own: one line each on the terminal.
QString oneLine(const QString& text) {
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return printable(line.trimmed());
}

// The window's message texts break their lines the Windows way.
void tellLines(const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    complain(lines);
}

}  // namespace

void printStatusLine(const QString& text) {
    std::fputs((oneLine(text) + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

CliConnectionView::CliConnectionView(LineChoice chosen, QStringList shown, QString title)
    : chosen_(std::move(chosen)), shown_(std::move(shown)), title_(std::move(title)) {}

void CliConnectionView::showLook(ConnectionLook look) {
    look_ = look;
    if (lookHandler_) lookHandler_(look);
}

// The status line and the line being dialed are what a terminal needs; the traffic, address and
// panel texts change too often or repeat the status.
void CliConnectionView::showText(ConnectionField field, const QString& text) {
    QString* last = field == ConnectionField::Status ? &status_
                    : field == ConnectionField::Line ? &lineText_
                                                     : nullptr;
    if (!last || text.trimmed().isEmpty() || text == *last) return;
    *last = text;
    printStatusLine(text);
}

void CliConnectionView::tell(platform::PromptIcon, const QString& text) {
    tellLines(text);
}

platform::PromptButton CliPrompts::message(QWidget*, platform::PromptIcon, const QString&,
                                           const QString& text,
                                           const QList<platform::PromptButton>& buttons) {
    tellLines(text);
    return buttons.isEmpty() ? platform::PromptButton::Ok : buttons.first();
}

void CliPrompts::balloon(const QString& title, const QString& text, platform::PromptIcon, int) {
    tellLines(title.isEmpty() ? text : title + QStringLiteral(": ") + text);
}

}  // namespace vemo::cli
