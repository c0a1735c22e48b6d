#pragma once
// The small "label:value" replies of datecheck and ipshow.

#include <QString>

namespace vemo {

// datecheck: "剩余天数:30" / "remaind day:30" -> label and the day count as sent.
struct ValidityReply {
    QString label;
    QString days;
};
ValidityReply parseValidityReply(const QString& reply);

// ipshow: "ip:1.2.3.4" -> "1.2.3.4" (piece 2; "" when there is none).
QString parseCurrentAddress(const QString& reply);

}  // namespace vemo
