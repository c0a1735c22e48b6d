#include "platform/memory/heap_reuse.h"

#include <malloc.h>

namespace vemo::platform {

namespace {

// Above the memory of the largest accepted line list's records, keys and views together.
constexpr int kKeptFreeHeapBytes = 64 * 1024 * 1024;
// Setting the trim threshold turns off the library's own raising of the mapping threshold, so
// it is set here to the library's own ceiling: the parsed list's views and an area's keys stay
// in the heap, where their freed memory is kept, instead of being mapped afresh each time.
constexpr int kMappedBlockBytes = 32 * 1024 * 1024;

}  // namespace

void keepFreedHeapForReuse() {
    mallopt(M_TRIM_THRESHOLD, kKeptFreeHeapBytes);
    mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
}

}  // namespace vemo::platform
