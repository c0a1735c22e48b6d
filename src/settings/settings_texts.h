#pragma once
// The texts of the settings dialog: its captions in the three languages, its hints and its
// messages in the window's language (loc()).

#include <QString>
#include <span>

#include "core/localization.h"

namespace vemo {

// The captions of the dialog's controls, found by objectName.
std::span<const CaptionRow> settingsCaptions();
QString settingsTitle();

// Hints, Chinese in every language.
QString cutOffLocalNetworkHint();
QString secureDnsHint();
QString customDnsHint();

// Messages of the confirmation.
QString emptyDnsMessage();
QString dnsNotAddressesMessage();
QString bothSwitchesMessage();
QString lineChangeIntervalEmptyMessage();
QString lineChangeIntervalNotWholeMessage();
QString lineChangeIntervalTooShortMessage();
QString redialIntervalEmptyMessage();
QString redialIntervalNotWholeMessage();
QString redialIntervalTooShortMessage();

}  // namespace vemo
