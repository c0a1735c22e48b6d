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

}  // namespace vemo::platform
