#pragma once
// The session's line list and whether the batch latency test runs over it. The composition root
// owns the one catalogue of a run; the UI thread replaces the list whole, and the batch test's
// threads read only the flag.

#include <memory>

#include "core/shared_flag.h"
#include "lines/line_store.h"

namespace vemo {

struct LineCatalogue {
    std::shared_ptr<LineStore> store;  // none before the first download
    SharedFlag batchTesting;
};

}  // namespace vemo
