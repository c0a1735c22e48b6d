/*
 * Opens http and https addresses in the user's browser and falls back to a message when none takes
 * them. openWebPage filters the address through isWebAddress, tries the desktop, and only after a
 * failed try shows the text from unopenedPageMessage.
 */
#include "core/web_page.h"

#include <QUrl>

#include "core/client_context.h"
#include "platform/desktop/desktop.h"
#include "platform/prompts/prompts.h"

namespace vemo {

bool isWebAddress(const QString& url) {
    const bool web = url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    // The strict parse rejects a stray space, which Qt's tolerant default would encode and accept.
    return web && QUrl(url, QUrl::StrictMode).isValid();
}

QString unopenedPageMessage(Language language, const QString& url) {
    // The address stays as it is in every language: it is what the user copies.
    return localized(
               language,
               QStringLiteral("The web page could not be opened: no web browser took the "
                              "address. Please open this address in your browser:"),
               QStringLiteral("无法打开网页：没有浏览器接收此地址。请在浏览器中打开以下地址：")) +
           QStringLiteral("\n\n") + url;
}

bool openWebPage(const ClientContext& context, QWidget* parent, const QString& url) {
    if (!context.env.desktop || !isWebAddress(url)) return false;
    if (context.env.desktop->openUrl(url)) return true;
    // Without prompts, the returned false is the only sign of the failure.
    if (context.env.prompts)
        context.env.prompts->message(parent, platform::PromptIcon::Warning, context.ui.title,
                                     unopenedPageMessage(context.ui.language, url));
    return false;
}

}  // namespace vemo
