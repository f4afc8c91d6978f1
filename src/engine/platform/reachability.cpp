#include "engine/platform/reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace hs {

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

}  // namespace hs
