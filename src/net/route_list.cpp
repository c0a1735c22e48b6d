/*
 * Grows the storage on non-const access, even for a mere read, and answers const reads past it
 * from one shared free entry.
 */
#include "net/route_list.h"

#include <QtGlobal>

namespace vemo {

void RouteList::resize(std::size_t length) {
    length_ = length;
    if (stored_.size() > length) stored_.resize(length);
}

RouteEntry& RouteList::operator[](std::size_t i) {
    Q_ASSERT(i < length_);
    // Growing may reallocate, which invalidates references and iterators taken earlier.
    if (i >= stored_.size()) stored_.resize(i + 1);
    return stored_[i];
}

const RouteEntry& RouteList::operator[](std::size_t i) const {
    static const RouteEntry kFree;
    return i < stored_.size() ? stored_[i] : kFree;
}

void RouteList::freeAll() {
    for (RouteEntry& entry : stored_) entry.destination.clear();
}

}  // namespace vemo
