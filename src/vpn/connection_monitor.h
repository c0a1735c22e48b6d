#pragma once
// The connection monitor: timers of the main window that follow a dial to the link being up
// or failed. The status poll (1 s) decides as soon as the dialer does, the deadline check ends
// a dial that is neither after 14 s, the traffic display shows the counts and the online time,
// and the connected notice shows the balloon once per dial that comes up.

#include <QString>
#include <functional>

namespace vemo {

struct ConnectionContext;
class DisconnectProcedure;

class ConnectionMonitor {
  public:
    // autochangeline: the automatic line change's handler, run at once after a failed dial.
    ConnectionMonitor(ConnectionContext& context, DisconnectProcedure& disconnect,
                      std::function<void()> autoChangeLine);

    void pollDialStatus();       // dialupstatus
    void checkDeadline();        // dialupcheck
    void showTraffic();          // rast12
    void showConnectedNotice();  // Timer2

    // The link is up: connected look, routes and DNS through the tunnel, drop detection.
    // The status poll also deletes the entry and stops itself and the deadline check.
    void connectedStep(bool fromStatusPoll);
    // The dial failed with code: error text, idle window, hang-up, routes and DNS released.
    void failureStep(quint32 code);

  private:
    void restartLineChange();
    void startIpShow();
    bool linkUp() const;

    ConnectionContext& context_;
    DisconnectProcedure& disconnect_;
    std::function<void()> autochangeline_;
};

}  // namespace vemo
