#pragma once
// The texts of the settings dialog: its captions in the three languages, its hints and its
// messages in a language.

#include <QString>
#include <span>

#include "core/localization.h"

namespace vemo {

// The captions of the dialog's controls, found by objectName.
std::span<const CaptionRow> settingsCaptions();
QString settingsTitle(Language language);

// Hints, Chinese in every language.
QString cutOffLocalNetworkHint();
QString secureDnsHint();
QString customDnsHint();

// Messages of the confirmation.
QString emptyDnsMessage(Language language);
QString dnsNotAddressesMessage(Language language);
QString bothSwitchesMessage(Language language);
QString lineChangeIntervalEmptyMessage(Language language);
QString lineChangeIntervalNotWholeMessage(Language language);
QString lineChangeIntervalTooShortMessage(Language language);
QString redialIntervalEmptyMessage(Language language);
QString redialIntervalNotWholeMessage(Language language);
QString redialIntervalTooShortMessage(Language language);

}  // namespace vemo
