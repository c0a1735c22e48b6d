#pragma once
// The one way the line list is fetched, at login and on a refresh: the exchange and the parse
// both run off the UI thread while the window keeps painting.

#include <QString>
#include <memory>

#include "core/localization.h"

class QWidget;

namespace vemo {

class LineStore;
struct AccountSession;
struct ClientContext;

enum class LineListRequest {
    Login,    // vpnlist: the list of a fresh session
    Refresh,  // flushvpnlist: the list as the server has it now
};

struct DownloadedLineList {
    QString reply;                     // the reply text as it came ("" on any failure)
    std::shared_ptr<LineStore> store;  // parsed from reply; an empty store for an empty reply
};

// user's list from the session's main account server, with the session's view token. Called
// on the UI thread; blocks it without freezing it.
// The script's language variant is the window's.
DownloadedLineList downloadLineList(LineListRequest request, const AccountSession& session,
                                    const QString& user, Language language);

// The refresh failure: no reply, or a reply that holds no area (a portal's page, say).
void showLineListUnavailable(const ClientContext& context, QWidget* window);
// A list with more areas and lines than the window can list; it is not taken.
void showLineListTooLarge(const ClientContext& context, QWidget* window);

}  // namespace vemo
