#pragma once
// The view's looks around a connection as the engine's steps ask for them: dialing, idle, after
// a failure, the status in red, and the timers switched together.

#include <QString>
#include <initializer_list>

namespace vemo {

namespace platform {
class Timer;
}

struct ConnectionContext;

// The connect has started: line choice, protocol and tests locked, only disconnect usable.
void showDialingLook(const ConnectionContext& context);
// The disconnect's idle look (the game list and the relay button included).
void showIdleLook(const ConnectionContext& context);
// The monitor's reset after a failed dial; the encryption box only for the failure step.
void resetAfterFailure(const ConnectionContext& context, bool encryptionBox);
// The status line in red with text.
void showRedStatus(const ConnectionContext& context, const QString& text);

void setTimers(std::initializer_list<platform::Timer*> timers, bool enabled);

}  // namespace vemo
