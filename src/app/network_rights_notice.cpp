/*
 * Shows the two warnings that explain why connecting will not work: missing administrator rights,
 * or a helper that does not answer. Both functions only judge the flags passed in and probe
 * nothing themselves. They return false without a message when there is no reason to warn or no
 * prompts object, and otherwise show the text under the window title and return true.
 */
#include "app/network_rights_notice.h"

#include "core/client_context.h"
#include "core/localization.h"
#include "platform/prompts/prompts.h"

namespace vemo {

bool tellMissingNetworkRights(const ClientContext& context, bool canChangeRoutes, bool demo,
                              QWidget* parent) {
    // False therefore also covers a warning that was due but had no prompts to show it; the
    // pointer must be tested before the call below.
    if (canChangeRoutes || demo || !context.env.prompts) return false;
    context.env.prompts->message(
        parent, platform::PromptIcon::Warning, context.ui.title,
        context.ui.text(
            QStringLiteral("Connecting changes the routes and DNS servers of this computer, which "
                           "needs administrator rights (CAP_NET_ADMIN) that the client does not "
                           "have. Start it as root, for example: sudo vemoipclient"),
            QStringLiteral("连接需要修改本机的路由和DNS服务器，需要管理员权限（CAP_NET_ADMIN），"
                           "本程序目前没有该权限。请以root身份运行，例如：sudo vemoipclient")));
    return true;
}

// There is no demo flag here, so a caller that passes reachable as false gets the warning in a
// demo run as well.
bool tellHelperUnavailable(const ClientContext& context, bool reachable, QWidget* parent) {
    if (reachable || !context.env.prompts) return false;
    context.env.prompts->message(
        parent, platform::PromptIcon::Warning, context.ui.title,
        context.ui.text(QStringLiteral("The helper is not available: connecting needs the "
                                       "vemoipclient-helper service, which is not installed or "
                                       "does not answer."),
                        QStringLiteral("辅助服务不可用：连接需要 vemoipclient-helper "
                                       "服务，该服务未安装或没有响应。")));
    return true;
}

}  // namespace vemo
