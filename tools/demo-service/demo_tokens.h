#pragma once
// The request tokens as the service computes them, written apart from the client's own, so a
// client that derives a token wrongly is refused by the demo as by the real service.

#include <QString>

namespace vemo {
struct ServiceSettings;
}

namespace vemo::demo {

// The viewstr of a line list request: md5 of the 22 characters from 10 of md5(md5(user+pass)),
// first 8.
QString viewTokenFor(const QString& user, const QString& password);
// The checkcode of an ipcheck request for the account under the service's salts.
QString checkCodeFor(const QString& user, const QString& password, const ServiceSettings& service);
// The secstr of an ipshow request: 6 from 8 of md5(6 from 6 of md5(user)).
QString secStrFor(const QString& user);

}  // namespace vemo::demo
