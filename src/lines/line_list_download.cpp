#include "lines/line_list_download.h"

#include "account/exchanges.h"
#include "core/blocking_call.h"
#include "lines/line_store.h"

namespace vemo {

DownloadedLineList downloadLineList(LineListRequest request, const QString& viewstr,
                                    const QString& user) {
    return blockingcall<DownloadedLineList>([&] {
        DownloadedLineList list;
        list.reply = request == LineListRequest::Login ? vpnlist(viewstr, user)
                                                       : flushvpnlist(viewstr, user);
        // Parsed off the UI thread as well: a large list never stalls the window.
        list.store = std::make_shared<LineStore>(list.reply);
        return list;
    });
}

}  // namespace vemo
