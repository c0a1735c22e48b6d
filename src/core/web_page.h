#pragma once
// Web pages the client hands to the user's browser: the recharge site and the download page.

#include <QString>

#include "core/localization.h"

class QWidget;

namespace vemo {

struct ClientContext;

// "http://" or "https://" and well formed: the only addresses given to the browser. They come
// from the service settings and the discovery answer, and a browser opens more than web pages.
bool isWebAddress(const QString& url);

// What the user reads when no browser took url: that the page did not open and the address to
// open by hand.
QString unopenedPageMessage(Language language, const QString& url);

// Hands url to the browser. When no program took it (no browser installed), says so in a message
// (parent's) that shows the address as plain text the user can copy. False when nothing was
// opened; an address that is no web address is refused without a message.
bool openWebPage(const ClientContext& context, QWidget* parent, const QString& url);

}  // namespace vemo
