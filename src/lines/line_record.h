#pragma once
// The record of one line-tree node.

#include <QString>
#include <cstdint>

namespace vemo {

struct LineRecord {
    QString ip;          // decoded server address
    QString name;        // line name (the entry key)
    QString delay;       // "NA" after a fill; measured ms, "Unknown" or "禁ping" after a test
    QString lostPacket;  // always ""
    QString sendTimes;   // always ""
    std::int32_t lostTimes = 0;
    QString onlineRate;
    QString l2tpStatus;
    QString markNum;
};

}  // namespace vemo
