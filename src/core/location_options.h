#pragma once
// The options the window and the command line share, with the same names and the same
// environment variables standing in for them: where the service settings and the two hives are,
// and the bus of the privileged helper. The command line wins over the environment.

#include <QList>
#include <QString>
#include <functional>

class QCommandLineOption;
class QCommandLineParser;

namespace vemo {

struct Locations {
    QString serviceConfig;  // empty: the installed default
    QString userHive;       // empty: the registry's default location
    QString machineHive;
    // The bus of the privileged helper: "system", "session" or a D-Bus address; empty: none
    // given.
    QString helperBus;
};

// --service-config, --user-hive, --machine-hive and --helper-bus, for a parser to add.
QList<QCommandLineOption> locationOptions();

// The locations from a parser that parsed with locationOptions() added; env gives an
// environment variable ("" when unset).
Locations readLocations(const QCommandLineParser& parser,
                        const std::function<QString(const char*)>& env);

}  // namespace vemo
