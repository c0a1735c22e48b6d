#pragma once
// How the C library's heap treats memory the client frees.

namespace vemo::platform {

// Keeps up to some tens of megabytes of freed heap for reuse instead of handing it back to the
// system at once. An area change in a large line list frees the old area's records and builds
// the new one's right after; handed back in between, every page of the new records is a fresh
// page fault, which cost more than the building itself. Called once, before any thread starts.
void keepFreedHeapForReuse();

}  // namespace vemo::platform
