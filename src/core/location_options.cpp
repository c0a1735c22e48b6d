/*
 * Defines each location option once as a constant, so the list a parser adds and the lookups made
 * afterwards cannot disagree on a name. The parser has to add the options from locationOptions()
 * and parse before readLocations() asks for them.
 */
#include "core/location_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace vemo {

namespace {

const QCommandLineOption kServiceConfig(QStringLiteral("service-config"),
                                        QStringLiteral("Service settings file (INI)."),
                                        QStringLiteral("FILE"));
const QCommandLineOption kUserHive(QStringLiteral("user-hive"),
                                   QStringLiteral("Per-user registry hive file."),
                                   QStringLiteral("FILE"));
const QCommandLineOption kMachineHive(QStringLiteral("machine-hive"),
                                      QStringLiteral("Machine registry hive file."),
                                      QStringLiteral("FILE"));
const QCommandLineOption kHelperBus(
    QStringLiteral("helper-bus"),
    QStringLiteral("Have the privileged helper on this bus make every host change."),
    QStringLiteral("BUS"));

QString pick(const QCommandLineParser& parser, const QCommandLineOption& option,
             const QString& fromEnvironment) {
    // Tests whether the option was given, not whether its text is empty: "--user-hive=" yields an
    // empty path even when the environment variable names a file.
    return parser.isSet(option) ? parser.value(option) : fromEnvironment;
}

}  // namespace

QList<QCommandLineOption> locationOptions() {
    return {kServiceConfig, kUserHive, kMachineHive, kHelperBus};
}

Locations readLocations(const QCommandLineParser& parser,
                        const std::function<QString(const char*)>& env) {
    Locations locations;
    // env runs for each variable even when its option is set, because the argument is evaluated
    // before pick() chooses.
    locations.serviceConfig = pick(parser, kServiceConfig, env("VEMO_SERVICE_CONFIG"));
    locations.userHive = pick(parser, kUserHive, env("VEMO_USER_HIVE"));
    locations.machineHive = pick(parser, kMachineHive, env("VEMO_MACHINE_HIVE"));
    locations.helperBus = pick(parser, kHelperBus, env("VEMO_HELPER_BUS"));
    return locations;
}

}  // namespace vemo
