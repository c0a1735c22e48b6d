#include "lines/line_list_download.h"

#include "account/exchanges.h"
#include "core/blocking_call.h"
#include "core/client_state.h"
#include "lines/line_store.h"

namespace vemo {

DownloadedLineList downloadLineList(LineListRequest request, const QString& viewstr,
                                    const QString& user) {
    const QString host = cs().mainhost;  // read here: the worker gets its own copy
    return blockingcall<DownloadedLineList>([&] {
        DownloadedLineList list;
        list.reply = request == LineListRequest::Login ? vpnlist(host, viewstr, user)
                                                       : flushvpnlist(host, viewstr, user);
        // Parsed off the UI thread as well: a large list never stalls the window.
        list.store = std::make_shared<LineStore>(list.reply);
        return list;
    });
}

}  // namespace vemo
