#pragma once
// The record of one line-tree node.

#include <QString>

#include "lines/line_latency.h"

namespace vemo {

struct LineRecord {
    QString ip;    // decoded server address
    QString name;  // line name (the entry key)
    // What the latency tests found; the colours and the sort read it.
    LineLatency latency;
    // The latency column's text: latencyText(latency) in the language of the test that wrote
    // it, "NA" after a fill. Written together with latency (setLatency).
    QString delay;
    QString lostPacket;  // always ""
    QString sendTimes;   // always ""
    QString onlineRate;
    QString l2tpStatus;
    QString markNum;
};

// Stores a result: the value and the text shown for it.
inline void setLatency(LineRecord& record, const LineLatency& latency, const QString& text) {
    record.latency = latency;
    record.delay = text;
}

}  // namespace vemo
