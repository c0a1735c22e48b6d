#include "lines/line_list_download.h"

#include "account/account_session.h"
#include "account/exchanges.h"
#include "core/blocking_call.h"
#include "core/client_state.h"
#include "core/localization.h"
#include "lines/line_store.h"
#include "platform/prompts/prompts.h"

namespace vemo {

DownloadedLineList downloadLineList(LineListRequest request, const AccountSession& session,
                                    const QString& user) {
    // Read here: the worker gets its own copies.
    const QString host = session.hosts.main;
    const QString viewToken = session.tokens.view;
    return blockingCall<DownloadedLineList>([&] {
        DownloadedLineList list;
        list.reply = request == LineListRequest::Login ? vpnList(host, viewToken, user)
                                                       : flushVpnList(host, viewToken, user);
        // Parsed off the UI thread as well: a large list never stalls the window.
        list.store = std::make_shared<LineStore>(list.reply);
        return list;
    });
}

void showLineListUnavailable(QWidget* window) {
    if (!cs().env.prompts) return;
    cs().env.prompts->message(
        window, platform::PromptIcon::None, appTitle(),
        loc(QStringLiteral("Unable to update the server list, please try again later"),
            QStringLiteral("无法更新服务器列表，请稍后再试")));
}

void showLineListTooLarge(QWidget* window) {
    if (!cs().env.prompts) return;
    cs().env.prompts->message(
        window, platform::PromptIcon::Warning, appTitle(),
        loc(QStringLiteral("The server list is too large to show (more than %1 areas and "
                           "lines); the current list is kept"),
            QStringLiteral("服务器列表过大（超过%1个地区和线路），无法显示，保留当前列表"))
            .arg(LineStore::maxItems));
}

}  // namespace vemo
