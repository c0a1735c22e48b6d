#pragma once
// The one copy of the user's preferences for the run, owned by the main window: the settings
// keep it current, the connection engine and the route manager read it.

#include <QObject>

#include "core/preferences.h"

namespace vemo {

class PreferencesHolder : public QObject {
  public:
    using QObject::QObject;
    Preferences values;
};

}  // namespace vemo
