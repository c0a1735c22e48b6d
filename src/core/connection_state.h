#pragma once
// The VPN connection of the moment. The connection engine (src/vpn) alone writes it, on the UI
// thread; the account checks, the dialogs and the main window read it. The start-up (or a test)
// owns the one instance of a run.

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace vemo {

struct ConnectionState {
    bool connected = false;
    // Dialed with the account's own name and password, not with credentials the service issued.
    bool ownCredentials = true;
    std::uint64_t handle = 0;  // the dialer's handle of the dial; 0 when there is none
    QDateTime since;           // when the dial started: the online time counts from it
    QDateTime upSince;         // when the link came up
    QString id;                // the connection's unique id, sent with every status report
    QString entryName;         // the dialer entry of the dial
    QString server;            // the dialed server's address
    QString dialUser;          // the credentials the dial used
    QString dialPassword;
    QString lineKind;   // the line's kind: which credentials it dials with
    QString checkCode;  // the check code of the dial's credential request
    // The name of the line the last connect started from: the line changes go on from it.
    QString line;
    int redials = 0;  // redials made this run
};

}  // namespace vemo
