#pragma once
// Whether the network has a way out for a dial, as a network watch of the engine's own sees it,
// and when that may have changed. The way out is a default gateway of the network's own; while
// the cut-off holds, the client itself keeps the local network's default routes deleted, so
// there it is also the link of the last default gateway seen (the one the cut-off deleted, or
// one that reappeared and was deleted again) up with an address on the gateway's network.
//
// The watch reads rtnetlink's multicast groups, which need no rights: a window that leaves the
// routes to the privileged helper follows the network the same way.

#include <QObject>
#include <QTimer>
#include <memory>

#include "platform/netlink/net_watch.h"

namespace vemo {

class GatewayWatch : public QObject {
    Q_OBJECT
  public:
    explicit GatewayWatch(QObject* parent = nullptr);
    ~GatewayWatch() override;

    // Follows watch from now on (started here; nullptr: none).
    void useWatch(std::unique_ptr<platform::NetWatch> watch);
    // A watch is given and runs.
    bool watching() const { return watch_ && watch_->isWatching(); }

    // There is a way out (see the top); cutOff: the client holds the default routes deleted.
    // True without a watch: nothing says otherwise.
    bool gatewayBack(bool cutOff) const;
    // The last default gateway seen (empty: none yet).
    platform::DefaultRoute lastGateway() const { return lastGateway_; }

    // The tunnel's interface, by name: its default route (the global mode's) leads nowhere
    // once the tunnel is gone. The one named before is watched again.
    void ignoreTunnel(const QString& interfaceName);
    // mayBeBack() at the next turn of the event loop, as after a report of the watch's.
    void askAgain();

  signals:
    // A default route came or the gateway moved, or the last gateway's link came up or its
    // addresses changed while up: the way out may be back. Other links (the tunnels the client
    // makes and ends with each dial) and other routes (its own host routes) say nothing of it.
    // Once per burst of the watch's reports, at the next turn of the event loop.
    void mayBeBack();

  private:
    void noteGateway(const platform::DefaultRoute& route);

    std::unique_ptr<platform::NetWatch> watch_;
    platform::DefaultRoute lastGateway_;
    platform::DefaultRoute earlierGateway_;  // the one before, should the last be the tunnel's
    int tunnelIndex_ = 0;
    QTimer settle_;
};

}  // namespace vemo
