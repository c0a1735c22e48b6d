#pragma once
// What the calling thread may change on the host, asked of the kernel rather than guessed from
// the user id: a root process can run without CAP_NET_ADMIN (a container, a dropped bounding
// set) and a non-root one can hold it (file capabilities).

namespace vemo::platform {

// CAP_NET_ADMIN in the calling thread's effective set: routes (and the resolver) can be changed.
bool canChangeRoutes();

}  // namespace vemo::platform
