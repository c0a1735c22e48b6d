#pragma once
// The messages, balloons and labels of the account checks in a language.

#include <QString>

#include "core/localization.h"

namespace vemo {

// Status label after a check ended the connection.
QString checkDisconnectedText(Language language);

// Message boxes of the status report and the validity check.
QString onlineLimitMessage(Language language);
QString accountExpiredMessage(Language language);
QString trialUsedUpMessage(Language language);
QString accountFaultMessage(Language language);

// The label a validity reply carries before its day count when a reminder is due.
QString daysLeftKeyword(Language language);
QString expiryReminderTitle(Language language);
// days goes in as the server sent it; only the texts around it are converted.
QString expiryReminderText(Language language, const QString& days);

QString updateReminderTitle(Language language);
QString updateReminderText(Language language);

// The local address label after a current-address query.
QString currentAddressText(Language language, const QString& address);

}  // namespace vemo
