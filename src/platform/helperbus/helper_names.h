#pragma once
// The names of the privileged helper on the bus, shared by the helper and its clients.

#include <QString>

namespace vemo::platform {

inline const QString kHelperService = QStringLiteral("org.vemoipclient.Helper1");
inline const QString kHelperPath = QStringLiteral("/org/vemoipclient/Helper1");
inline const QString kHelperInterface = QStringLiteral("org.vemoipclient.Helper1");
// The errors a caller gets.
inline const QString kHelperErrorNotAuthorized =
    QStringLiteral("org.vemoipclient.Helper1.Error.NotAuthorized");
inline const QString kHelperErrorBusy = QStringLiteral("org.vemoipclient.Helper1.Error.Busy");
inline const QString kHelperErrorInvalidArgument =
    QStringLiteral("org.vemoipclient.Helper1.Error.InvalidArgument");
// What a route step answers the window should tell its user (bits of the step's reply).
inline constexpr quint32 kRouteNoticeUnrecordedChange = 1u;  // a change left out, unrecorded
inline constexpr quint32 kRouteNoticeIpv6Unprotected = 2u;   // the firewall table was not made
// Another program removed the firewall table while it was in force; it was made again. Comes
// between the steps too, as the RouteNotice signal.
inline constexpr quint32 kRouteNoticeFirewallRemade = 4u;

}  // namespace vemo::platform
