#pragma once
// Command line and environment of the client: where the service settings and the two hives are,
// and the demo switch. The command line wins over the environment.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/location_options.h"
#include "core/service_location.h"

namespace vemo {

struct CliOptions {
    bool help = false;
    bool version = false;
    bool demo = false;
    bool restoreNetwork = false;  // undo what an earlier run left changed, then exit
    // --demo only: dials of a line with this server address fail with the code.
    QHash<QString, quint32> demoFailures;
    QString serviceConfig;  // empty: the installed default
    QString userHive;       // empty: the registry's default location
    QString machineHive;
    QString runtimeDir;  // empty: the session's runtime folder (the single-client lock)
    // The bus of the privileged helper: "system", "session" or a D-Bus address. Empty: the
    // system bus when this process cannot change the routes itself, else none (in-process).
    QString helperBus;
    QString error;  // set when the arguments could not be used
};

// The service settings, hives and helper bus the options give.
Locations locationsOf(const CliOptions& options);

// args includes the program name first. env gives an environment variable ("" when unset).
CliOptions parseCliOptions(const QStringList& args, const std::function<QString(const char*)>& env);

QString usageText();
QString versionText();

}  // namespace vemo
