#pragma once
// What pppd's exit status means for the dial, as a remote access code: the one table of it.

#include <QtGlobal>

namespace vemo::platform {

// How the dial's child ended.
struct PppdEnd {
    enum class Kind { Exited, Crashed, HelperDied };
    Kind kind = Kind::Exited;
    int status = 0;          // pppd's exit status when Exited
    bool linkWasUp = false;  // READY=1 had arrived
};

// The error code the dial ends with, or 0 when the end is no error (hung up by us, idle or
// connect-time limit, ended at the peer's request): the state is then "disconnected".
quint32 rasCodeForPppdEnd(const PppdEnd& end);

}  // namespace vemo::platform
