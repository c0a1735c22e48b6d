#pragma once
// A program's arguments as Qt reads them, for the window's and the command line's parsers.

#include <QStringList>

namespace vemo {

// argv in the locale's encoding, the program name first.
QStringList programArguments(int argc, char** argv);

}  // namespace vemo
