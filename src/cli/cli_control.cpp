#include "cli/cli_commands.h"

namespace vemo::cli {

Exit runNext(const RunContext&, const CommandLine&) {
    complain(QStringLiteral("next is not available yet"));
    return Exit::NotRunning;
}

Exit runDisconnect(const RunContext&, const CommandLine&) {
    complain(QStringLiteral("disconnect is not available yet"));
    return Exit::NotRunning;
}

}  // namespace vemo::cli
