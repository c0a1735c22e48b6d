#include "cli/cli_tables.h"

namespace vemo::cli {

namespace {

constexpr ExitRow kExits[] = {
    {Exit::Ok, "done"},
    {Exit::Usage, "the command line could not be used"},
    {Exit::Login, "the service refused the login, or there is no saved login"},
    {Exit::Unreachable, "the service did not answer or gave no usable answer"},
    {Exit::Helper, "the privileged helper refused the question or could not answer it"},
    {Exit::NotFound, "the area asked for is not in the line list"},
};

constexpr CommandRow kCommands[] = {
    {"login", "login [USER]", "Log in and remember the login for the other commands."},
    {"lines", "lines [--area AREA] [--json]", "List the lines of every area, or of AREA."},
    {"status", "status [--json]", "Say whether a tunnel is up, on which line and since when."},
    {"test", "test [--area AREA] [--json]",
     "Measure the latency of every line of the first area, or of AREA, once."},
};

}  // namespace

std::span<const ExitRow> exitTable() {
    return kExits;
}

std::span<const CommandRow> commandTable() {
    return kCommands;
}

}  // namespace vemo::cli
