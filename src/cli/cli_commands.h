#pragma once
// The commands of vemoipclient-cli over what one run opened: the service settings, the user's
// hives and their secret layer, the language. Each writes its result to standard output, its
// complaints to standard error, and answers the exit code.

#include <QString>

#include "cli/cli_command_line.h"
#include "cli/cli_tables.h"
#include "core/localization.h"

namespace vemo {
struct ServiceSettings;
namespace platform {
class Registry;
class Secrets;
}  // namespace platform
}  // namespace vemo

namespace vemo::cli {

struct RunContext {
    const ServiceSettings* service = nullptr;
    platform::Registry* registry = nullptr;
    platform::Secrets* secrets = nullptr;
    Language language = Language::Unchosen;
};

Exit runLogin(const RunContext& run, const CommandLine& line);
Exit runLines(const RunContext& run, const CommandLine& line);
Exit runStatus(const RunContext& run, const CommandLine& line);
Exit runTest(const RunContext& run, const CommandLine& line);
// In the foreground for as long as the tunnel is up (cli_connect.cpp).
Exit runConnect(const RunContext& run, const CommandLine& line);
// Ask the running window or connect on the session bus (cli_control.cpp).
Exit runNext(const RunContext& run, const CommandLine& line);
Exit runDisconnect(const RunContext& run, const CommandLine& line);

// "vemoipclient-cli: text" and a line end on standard error.
void complain(const QString& text);

}  // namespace vemo::cli
