#pragma once
// Ending a connection or a dial in progress: the user's disconnect, its twin for the line
// changes (which leaves the line-change timer running), and the hang-up routine underneath
// that drops the link and the phonebook entry of the last dial.

namespace vemo {

struct ConnectionContext;

class DisconnectProcedure {
  public:
    explicit DisconnectProcedure(ConnectionContext& context) : context_(context) {}

    // btn_disconn, the tray's disconnect, and every failure of the connect.
    void disconnect() { run(true); }
    // The line changes: the automatic line change goes on after the switch.
    void disconnectForLineChange() { run(false); }
    // Drops the connection's dial and its entry; ignores failures.
    void hangUpVpn();

  private:
    void run(bool stopLineChange);
    void hangUpDial();

    ConnectionContext& context_;
};

}  // namespace vemo
