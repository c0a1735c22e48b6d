#pragma once
// Changing to the next line of the line list: on a timer (the automatic line change) or on the
// one-key change, which is throttled so that it cannot be repeated within about 27 seconds.
// Both switch through the twins of connect and disconnect, which leave the line-change timer
// running and dial an expired account.

#include <optional>

namespace vemo {

struct ConnectionContext;
struct Preferences;

// The automatic line change's period when the preferences turn it on (with an interval of at
// least 30 s): the interval and 10 s more, in ms.
std::optional<int> lineChangePeriodMs(const Preferences& preferences);
class ConnectProcedure;
class DisconnectProcedure;

class LineChange {
  public:
    LineChange(ConnectionContext& context, ConnectProcedure& connect,
               DisconnectProcedure& disconnect);

    void autoChangeLine();   // autochangeline, also run by the monitor after a failed dial
    void oneChangeLine();    // the one-key change (hotkey)
    void throttleElapsed();  // onechangetime

    // Advances the connection's line to the next line (from the last to the first) and dials it;
    // a list of one line dials that line again.
    void chooseNextLine();
    // The automatic change's steps whatever the preferences say (the command line's and the
    // session bus's "next"): hang up, clear the browser data when asked to, dial the next line.
    void changeToNextLine();

  private:
    // False when clearing the browser data failed: the change ends there.
    bool clearBrowserData();

    ConnectionContext& context_;
    ConnectProcedure& connect_;
    DisconnectProcedure& disconnect_;
};

}  // namespace vemo
