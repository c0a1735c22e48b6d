#include "cli/cli_commands.h"

namespace vemo::cli {

Exit runConnect(const RunContext&, const CommandLine&) {
    complain(QStringLiteral("connect is not available yet"));
    return Exit::Usage;
}

}  // namespace vemo::cli
