#pragma once
// Small helpers over libnl-route objects, shared by the netlink layer's own sources (not part
// of its interface): a cache that frees itself, a walk over a cache's objects, and an IPv4
// address taken out of libnl's address type.

#include <netinet/in.h>
#include <netlink/addr.h>
#include <netlink/cache.h>
#include <netlink/object.h>

#include <QtGlobal>
#include <cstring>

namespace vemo::platform::libnl {

struct Cache {
    nl_cache* cache = nullptr;
    Cache() = default;
    ~Cache() {
        if (cache) nl_cache_free(cache);
    }
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;
};

template <typename T, typename Fn>
void forEach(nl_cache* cache, Fn fn) {
    for (nl_object* o = nl_cache_get_first(cache); o; o = nl_cache_get_next(o))
        fn(reinterpret_cast<T*>(o));
}

// Network byte order; 0 for no address or one that is not IPv4.
inline quint32 ipv4Of(nl_addr* a) {
    if (!a || nl_addr_get_family(a) != AF_INET || nl_addr_get_len(a) != 4) return 0;
    quint32 v = 0;
    std::memcpy(&v, nl_addr_get_binary_addr(a), 4);
    return v;
}

}  // namespace vemo::platform::libnl
