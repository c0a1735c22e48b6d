#include <linux/rtnetlink.h>

#include "platform/netlink/net_tables.h"

namespace vemo::platform {

namespace {
// Origins beyond the row layout's own list ride above this base.
constexpr quint32 kForeignOriginBase = 10000;

struct OriginPair {
    quint8 kernel;
    quint32 row;
};
constexpr OriginPair kOrigins[] = {
    {RTPROT_UNSPEC, 0},  {RTPROT_REDIRECT, 4}, {RTPROT_KERNEL, 2}, {RTPROT_BOOT, 3},
    {RTPROT_STATIC, 17}, {RTPROT_DHCP, 15},    {RTPROT_RIP, 8},    {RTPROT_ISIS, 9},
    {RTPROT_OSPF, 13},   {RTPROT_BGP, 14},
};
}  // namespace

quint32 rowProtocolFromLinux(quint8 linuxProtocol) {
    for (const auto& o : kOrigins)
        if (o.kernel == linuxProtocol) return o.row;
    return kForeignOriginBase + linuxProtocol;
}

quint8 linuxProtocolFromRow(quint32 rowProtocol) {
    for (const auto& o : kOrigins)
        if (o.row == rowProtocol) return o.kernel;
    if (rowProtocol >= kForeignOriginBase && rowProtocol <= kForeignOriginBase + 255)
        return static_cast<quint8>(rowProtocol - kForeignOriginBase);
    // Origins with no Linux counterpart (OTHER, EGP, ...) are written as routes added by hand.
    return RTPROT_BOOT;
}

}  // namespace vemo::platform
