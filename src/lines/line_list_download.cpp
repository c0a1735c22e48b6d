/*
 * Fetches the line list with one of two requests, chosen by the caller, and returns the raw reply
 * together with the store parsed from it. It does not judge the result: the caller inspects the
 * store and picks one of the two message helpers when the list cannot be taken.
 */
#include "lines/line_list_download.h"

#include "account/account_session.h"
#include "account/exchanges.h"
#include "core/blocking_call.h"
#include "core/client_context.h"
#include "core/localization.h"
#include "lines/line_store.h"
#include "platform/prompts/prompts.h"

namespace vemo {

DownloadedLineList downloadLineList(LineListRequest request, const AccountSession& session,
                                    const QString& user, Language language) {
    // Read here: the worker gets its own copies.
    const QString host = session.hosts.main;
    const QString viewToken = session.tokens.view;
    // The lambda captures this frame's locals and parameters by reference; they must stay alive
    // until it has built the list that this call returns.
    return blockingCall<DownloadedLineList>([&] {
        DownloadedLineList list;
        list.reply = request == LineListRequest::Login
                         ? vpnList(host, viewToken, user, language)
                         : flushVpnList(host, viewToken, user, language);
        // Parsed off the UI thread as well: a large list never stalls the window.
        list.store = std::make_shared<LineStore>(list.reply);
        // The store is set even for an empty reply, so test isEmpty() and oversized() rather than
        // the pointer.
        return list;
    });
}

void showLineListUnavailable(const ClientContext& context, QWidget* window) {
    // Without a prompts object the message is dropped silently.
    if (!context.env.prompts) return;
    context.env.prompts->message(
        window, platform::PromptIcon::None, context.ui.title,
        context.ui.text(QStringLiteral("Unable to update the server list, please try again later"),
                        QStringLiteral("无法更新服务器列表，请稍后再试")));
}

void showLineListTooLarge(const ClientContext& context, QWidget* window) {
    if (!context.env.prompts) return;
    context.env.prompts->message(
        window, platform::PromptIcon::Warning, context.ui.title,
        context.ui
            .text(QStringLiteral("The server list is too large to show (more than %1 areas and "
                                 "lines); the current list is kept"),
                  QStringLiteral("服务器列表过大（超过%1个地区和线路），无法显示，保留当前列表"))
            .arg(LineStore::maxItems));
}

}  // namespace vemo
