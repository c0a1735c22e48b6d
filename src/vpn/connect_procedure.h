#pragma once
// The connect: turns the line chosen in the window into a running dial. It writes a fresh
// phonebook entry for the line with the protocol and encryption chosen, obtains the dial
// credentials by the line's kind (the account's own, the RADIUS-style name, or the account
// server's ipcheck), starts the dial and leaves the rest to the connection monitor. Every
// failure ends in the disconnect or the window's reset, never half-connected.

#include <QDateTime>
#include <QString>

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

    // The user's connect (button, tray, line menu, Enter, and the redial).
    void connect() { run(true); }
    // The line changes' twin: dials an expired account and never arms the line-change timer.
    void connectForLineChange() { run(false); }
    // The protocol radio buttons: the protocol label follows.
    void showProtocol();

  private:
    void run(bool userConnect);
    // Steps up to the entry properties; false when the connect ended.
    bool readLine(bool userConnect, QString* server);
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
