#pragma once
// Who makes this run's host changes, and where the run keeps its machine-wide values (the last
// area and line, the L2TP first-use mark).

#include <QString>

#include "core/location_options.h"

namespace vemo {

struct HostOwner {
    // The bus of the privileged helper that makes the host changes ("system", "session" or an
    // address), or "" when this process makes them.
    QString helperBus;
    QString machineHive;
};

// The window and the command line decide alike, from --demo and the locations given (their
// options and environment). --demo keeps everything in memory; a process that may change the
// routes does so itself unless it was given a helper bus; any other asks the helper on the system
// bus. The machine hive is
// --machine-hive when given. Otherwise the one of /var/lib, which holds the host-change journal,
// belongs to the process that makes the changes as root; a window that leaves them to the
// helper, or runs as a user, keeps its values in the user's own
// "$XDG_CONFIG_HOME/vemoipclient/machine.reg" instead of a file it cannot (or must not) write.
HostOwner hostOwnerFor(bool demo, const Locations& given, bool mayChangeRoutes, bool root);

}  // namespace vemo
