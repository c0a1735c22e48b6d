#pragma once
// The messages and labels of the connection engine in the window's language (loc()).

#include <QString>

namespace vemo {

// Message boxes of the connect.
QString expiredAccountMessage();  // Chinese in every language
QString lineRecordMessage();
QString lineInformationMessage();
QString troubleshootingMessage();
QString l2tpUnsupportedMessage();
QString l2tpFirstUseMessage();
QString tooFrequentChangeMessage();

// Status texts.
QString networkQualityText();
QString l2tpPreparationText();
QString dialStartErrorText(quint32 code, const QString& statusText);
QString dialFailureText(quint32 code);
QString deadlineFailureText();
QString protocolText(bool pptp);
QString nextLineText();
QString cleaningText();
// Follows the dial's status texts when the dialer changes nothing on the host ("" otherwise).
QString simulatedDialNote(bool simulated);

// "Data:1523KB/20481KB  Time:01:02:03": bytes in kilobytes (halves to even), the online time
// as a time of day (the hours start again after 24 hours).
QString trafficText(quint64 sentBytes, quint64 receivedBytes, qint64 onlineMs);
// The connected notice of the balloon: user name, line feed, account information.
QString connectedNotice(const QString& user, const QString& accountInfo);

// The tunnel device's shown name by language and protocol.
QString deviceName(bool pptp);

}  // namespace vemo
