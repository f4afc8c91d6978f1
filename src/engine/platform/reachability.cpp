#include "engine/platform/reachability.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#endif

namespace hs {

#ifdef __EMSCRIPTEN__

// The page has no network interfaces to look at; the browser says whether it is online.
bool SystemReachability::IsReachable() const {
    return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0;
}

#else

bool SystemReachability::IsReachable() const {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool reachable = false;
    for (ifaddrs* a = list; a && !reachable; a = a->ifa_next) {
        if (!a->ifa_addr) continue;
        const int family = a->ifa_addr->sa_family;
        const unsigned flags = a->ifa_flags;
        reachable = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) &&
                    (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return reachable;
}

#endif

}  // namespace hs
