#pragma once
// The messages and labels of the connection engine in a language.

#include <QString>

#include "core/localization.h"

namespace vemo {

// Message boxes of the connect.
QString expiredAccountMessage();  // Chinese in every language
QString lineRecordMessage(Language language);
QString lineInformationMessage(Language language);
QString troubleshootingMessage(Language language);
QString l2tpUnsupportedMessage(Language language);
QString l2tpFirstUseMessage(Language language);
QString tooFrequentChangeMessage(Language language);
// The words for a failure only this system has (no PPP in the kernel, the helper refused the
// user or cannot be reached: RasCode 20000 up), "" for any other code. They take the place of
// the troubleshooting message, which is about another system, and of a failure text's words.
QString linuxFailureMessage(Language language, quint32 code);

// Status texts.
QString networkQualityText(Language language);
QString l2tpPreparationText(Language language);
QString dialStartErrorText(Language language, quint32 code, const QString& statusText);
QString dialFailureText(Language language, quint32 code);
QString deadlineFailureText(Language language);
QString protocolText(Language language, bool pptp);
QString nextLineText(Language language);
QString cleaningText(Language language);
// Follows the dial's status texts when the dialer changes nothing on the host ("" otherwise).
QString simulatedDialNote(Language language, bool simulated);

// "Data:1523KB/20481KB  Time:01:02:03": bytes in kilobytes (halves to even), the online time
// as a time of day (the hours start again after 24 hours).
QString trafficText(Language language, quint64 sentBytes, quint64 receivedBytes, qint64 onlineMs);
// The connected notice of the balloon: user name, line feed, account information.
QString connectedNotice(Language language, const QString& user, const QString& accountInfo);

// The tunnel device's shown name by language and protocol.
QString deviceName(Language language, bool pptp);

}  // namespace vemo
