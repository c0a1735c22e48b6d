/*
 * Holds the texts that describe the exit codes and the commands, as two constant tables handed out
 * as spans. The rows carry no behaviour: a command is run by the switch in cli_main.cpp, so a new
 * one needs its row here as well as its case there.
 */
#include "cli/cli_tables.h"

namespace vemo::cli {

namespace {

// One row for each Exit value, in numeric order. The compiler does not notice a missing row, so a
// new code must be added by hand.
constexpr ExitRow kExits[] = {
    {Exit::Ok, "done"},
    {Exit::Usage, "the command line could not be used"},
    {Exit::Login, "the service refused the login, or there is no saved login"},
    {Exit::Unreachable, "the service did not answer or gave no usable answer"},
    {Exit::Helper, "the privileged helper refused the question or could not answer it"},
    {Exit::NotFound, "the area or line asked for is not in the line list"},
    {Exit::Dial, "the tunnel could not be brought up, or went down and was not redialed"},
    {Exit::NotRunning,
     "no window and no connect is running to act on, or none has a line to change"},
    {Exit::Busy, "another window or connect already owns the connection"},
    {Exit::NoProbe, "no echo request could be sent, so no line was measured"},
};

// Command::None has no row, as it stands for no command given.
constexpr CommandRow kCommands[] = {
    {"login", "login [USER]", "Log in and remember the login for the other commands."},
    {"lines", "lines [--area AREA] [--json]", "List the lines of every area, or of AREA."},
    {"status", "status [--json]", "Say whether a tunnel is up, on which line and since when."},
    {"test", "test [--area AREA] [--json]",
     "Measure the latency of every line of the first area, or of AREA, once."},
    {"connect", "connect [LINE | --fastest] [--area AREA] [--protocol pptp|l2tp]",
     "Connect LINE, the fastest line, or the line the window chose last, and stay until the "
     "tunnel ends or an interrupt disconnects it."},
    {"next", "next", "Make the running window or connect change to the next line."},
    {"disconnect", "disconnect", "Make the running window or connect disconnect."},
};

}  // namespace

// The span points into an array that lives as long as the program, and takes its length from it.
std::span<const ExitRow> exitTable() {
    return kExits;
}

std::span<const CommandRow> commandTable() {
    return kCommands;
}

}  // namespace vemo::cli
