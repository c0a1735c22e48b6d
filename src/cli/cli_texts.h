#pragma once
// What the command line tells its user, in the chosen language: the window's own texts where
// the window says the same thing, and the command line's own beside them.

#include <QString>

#include "core/localization.h"

namespace vemo::cli {

QString poorNetworkText(Language language);
QString wrongCredentialsText(Language language);
QString updateRequiredText(Language language, const QString& downloadUrl);
QString updateOfferedText(Language language, const QString& downloadUrl);
QString emptyUserText(Language language);
QString emptyPasswordText(Language language);
QString passwordPromptText(Language language, const QString& user);
QString userPromptText(Language language);
QString noPasswordInputText(Language language);
QString signedInText(Language language, const QString& user, const QString& accountInfo);
QString passwordNotRememberedText(Language language);
QString loginNeededText(Language language);
QString lineListUnavailableText(Language language);
QString lineListTooLargeText(Language language, int maxItems);
QString unknownAreaText(Language language, const QString& area);
QString noIcmpSocketText(Language language);
QString brokenLineText(Language language, const QString& area, const QString& line);
QString notConnectedText(Language language);
QString connectedText(Language language, const QString& line, const QString& interfaceName,
                      const QString& upSince);
QString helperRefusedText(Language language, const QString& why);
QString helperFailedText(Language language, const QString& why);
// connect
QString unknownLineText(Language language, const QString& area, const QString& line);
QString noSavedLineText(Language language);
QString noFastestLineText(Language language, const QString& area);
QString helperBusyText(Language language, const QString& why);
QString helperClaimRefusedText(Language language, const QString& why);
QString helperUnreachableText(Language language);
QString clientRunningText(Language language, const QString& why);
QString controlUnavailableText(Language language, const QString& why);
QString unrecordedHostChangeText(Language language);
QString ipv6UnprotectedText(Language language);
QString firewallRemadeText(Language language);
// next, disconnect and status asking the running window or connect.
QString noClientRunningText(Language language);
// next: the window is idle (neither connected nor dialing).
QString noLineToChangeText(Language language);
QString clientRefusedText(Language language, const QString& why);
QString clientFailedText(Language language, const QString& why);
QString nextLineTakenText(Language language);
QString disconnectTakenText(Language language);

}  // namespace vemo::cli
