#pragma once
// Drop detection: while connected, a timer asks whether the link is still up; when it is not,
// the drop is reported, the connection torn down and, with redial on, the same line dialed
// again. After 200 redials in one run each drop gets one last redial and the detection stops.

namespace vemo {

struct ConnectionContext;
class ConnectProcedure;
class DisconnectProcedure;

inline constexpr int kRedialLimit = 200;

class DropDetection {
  public:
    DropDetection(ConnectionContext& context, ConnectProcedure& connect,
                  DisconnectProcedure& disconnect);

    void autoDialStatus();  // the timer's handler

  private:
    void reportDrop();
    void redial();

    ConnectionContext& context_;
    ConnectProcedure& connect_;
    DisconnectProcedure& disconnect_;
};

}  // namespace vemo
