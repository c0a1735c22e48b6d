#pragma once
// What next, disconnect and status tell when the running window or connect (the owner of the
// connection on the session bus) does not take their call.

#include "cli/cli_commands.h"
#include "platform/control/control_client.h"

namespace vemo::cli {

// The complaint for outcome, and its exit code: NotRunning when no owner runs, Busy when the
// owner refused the call (a client of another user owns the connection) or did not answer it.
Exit complainOfOwner(const RunContext& run, platform::ControlClient::Outcome outcome,
                     const QString& why);

}  // namespace vemo::cli
