#pragma once
// Functions of a library the client opens only when it first needs it, so that the dynamic
// loader does not map and relocate it (and everything it links) before the first window.

#include <QLibrary>

namespace vemo::platform {

// Looks name up in library (and the libraries it links) into *function, typed as the library's
// header declares it; false when it is not there.
template <typename Function>
bool resolveFunction(QLibrary& library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(library.resolve(name));
    return *function != nullptr;
}

}  // namespace vemo::platform
