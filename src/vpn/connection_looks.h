#pragma once
// The looks of the main window around a connection: which controls are usable while dialing,
// idle or after a failure, the status label in red, and the timers switched together.

#include <QString>
#include <initializer_list>

class QLabel;

namespace vemo {

namespace platform {
class Timer;
}

struct ConnectionControls;

// The connect has started: line choice, protocol and tests locked, only disconnect usable.
void showDialingLook(const ConnectionControls& c);
// The disconnect's idle look (the game list and the relay button included).
void showIdleLook(const ConnectionControls& c);
// The monitor's reset after a failed dial; the encryption box only for the failure step.
void resetAfterFailure(const ConnectionControls& c, bool encryptionBox);

// Font colour of a label: red (in the lightness that reads on the label's palette), or back to
// the normal window text colour.
void setRed(QLabel* label, bool red);
bool isRed(const QLabel* label);
// statusLabel in red with text.
void showRedStatus(const ConnectionControls& c, const QString& text);
void setStatusPanel(const ConnectionControls& c, int panel, const QString& text);

void setTimers(std::initializer_list<platform::Timer*> timers, bool enabled);

}  // namespace vemo
