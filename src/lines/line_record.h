#pragma once
// The record of one line-tree node.

#include <QString>
#include <cstdint>

namespace vemo {

struct LineRecord {
    QString ip;          // decoded server address
    QString name;        // line name (the entry key)
    QString delay;       // "NA" after a fill; measured ms, "Unknown" or "禁ping" after a test
    QString lostpacket;  // always ""
    QString sendtimes;   // always ""
    std::int32_t losttimes = 0;
    QString onlinerate;
    QString l2tpstatus;
    QString marknum;
};

}  // namespace vemo
