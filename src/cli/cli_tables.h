#pragma once
// The command line's promises to scripts: its commands and its exit codes, each kept in one
// table that --help prints and the manual page is held to.

#include <span>

namespace vemo::cli {

enum class Exit {
    Ok = 0,
    Usage = 1,        // the command line could not be used
    Login = 2,        // the service refused the login, or no saved login to use
    Unreachable = 3,  // the service did not answer, or gave no usable answer
    Helper = 4,       // the privileged helper refused the question or failed at it
    NotFound = 5,     // the area or line asked for is not in the line list
    Dial = 6,         // the tunnel could not be brought up, or went down for good
    NotRunning = 7,   // next, disconnect: no window and no connect is running, or (next) idle
    Busy = 8,         // another window or connect already owns the connection
    NoProbe = 9,      // test, connect --fastest: no echo request could be sent
};

struct ExitRow {
    Exit code;
    const char* meaning;
};

struct CommandRow {
    const char* name;
    const char* synopsis;  // the command with its own options
    const char* summary;
};

std::span<const ExitRow> exitTable();
std::span<const CommandRow> commandTable();

inline int exitValue(Exit code) {
    return static_cast<int>(code);
}

}  // namespace vemo::cli
