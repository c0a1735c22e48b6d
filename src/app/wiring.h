#pragma once
// The one place the subsystems are attached to the main window: every handler is built here with
// the layers it uses, sets the hooks it provides and is handed to the handlers that need it.

#include <QStringList>

namespace vemo {

namespace platform {
class Icmp;
}  // namespace platform

class Catalogue;
class HostNetHandlers;
class LatencyWiring;
class LineTreeView;
class MainWindow;

// What the wiring built, for the handlers that come after it.
struct Subsystems {
    Catalogue* catalogue = nullptr;
    LineTreeView* lineTree = nullptr;
    LatencyWiring* latency = nullptr;
    HostNetHandlers* hostNetwork = nullptr;
};

// The layers the handlers use that are not process-wide facilities of cs().env.
struct HandlerLayers {
    platform::Icmp& icmp;
};

// Every handler is a child of frm and lives as long as it.
Subsystems wireSubsystems(MainWindow& frm, const HandlerLayers& layers);

// The window's hooks that no subsystem provides yet: their commands do nothing until it arrives.
// Every other hook must be set by wireSubsystems.
const QStringList& hooksNotYetBuilt();

}  // namespace vemo
