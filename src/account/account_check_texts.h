#pragma once
// The messages, balloons and labels of the account checks in the window's language (loc()).

#include <QString>

namespace vemo {

// Status label after a check ended the connection.
QString checkDisconnectedText();

// Message boxes of the status report and the validity check.
QString onlineLimitMessage();
QString accountExpiredMessage();
QString trialUsedUpMessage();
QString accountFaultMessage();

// The label a validity reply carries before its day count when a reminder is due.
QString daysLeftKeyword();
QString expiryReminderTitle();
// days goes in as the server sent it; only the texts around it are converted.
QString expiryReminderText(const QString& days);

QString updateReminderTitle();
QString updateReminderText();

// The local address label after a current-address query.
QString currentAddressText(const QString& address);

}  // namespace vemo
