#pragma once
// The connect: turns a chosen line into a running dial. It writes a fresh
// phonebook entry for the line with the protocol and encryption chosen, obtains the dial
// credentials by the line's kind (the account's own, the RADIUS-style name, or the account
// server's ipcheck), starts the dial and leaves the rest to the connection monitor. Every
// failure ends in the disconnect or the window's reset, never half-connected.

#include <QDateTime>
#include <QString>

#include "vpn/line_choice.h"

namespace vemo {

namespace platform {
struct DialCredentials;
struct EntryProperties;
}  // namespace platform

struct ConnectionContext;
class DisconnectProcedure;

// Entry name and connection id of a dial started at time (the id ends in 8 random digits).
QString entryNameAt(const QDateTime& time);
QString connectionIdAt(const QDateTime& time);

class ConnectProcedure {
  public:
    ConnectProcedure(ConnectionContext& context, DisconnectProcedure& disconnect);

    // The user's connect (button, tray, line menu, Enter, the command line, the fastest line).
    void connect(const LineChoice& choice) { run(choice, true); }
    // The line changes' twin: dials an expired account and never arms the line-change timer.
    void connectForLineChange(const LineChoice& choice) { run(choice, false); }
    // The redials (after a drop, after a resume): the line the view shows chosen, as the user's
    // connect; while the link was up the view kept the dialed line locked in.
    void redial();
    // The protocol choice changed: the protocol text follows.
    void showProtocol(platform::TunnelProtocol protocol);

  private:
    void run(const LineChoice& choice, bool userConnect);
    // Steps up to the entry properties; false when the connect ended.
    bool readLine(const LineChoice& choice, bool userConnect, QString* server);
    bool obtainCredentials(const QString& server, platform::DialCredentials* credentials);
    bool writeEntry(const platform::EntryProperties& properties,
                    const platform::DialCredentials& credentials);
    void startDial(bool userConnect);
    void endWithMessage(const QString& text);
    void showProgress(const QString& lineName);

    ConnectionContext& context_;
    DisconnectProcedure& disconnect_;
};

}  // namespace vemo
