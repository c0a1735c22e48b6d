#pragma once
// The command line of vemoipclient-cli: the window's options for the service settings, the
// hives, the helper's bus and --demo (same names, same environment variables, the command line
// winning), the language, and one command with its own arguments.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/localization.h"
#include "platform/dialer/dialer.h"

namespace vemo::cli {

enum class Command { None, Login, Lines, Status, Test, Connect, Next, Disconnect };

struct CommandLine {
    bool help = false;
    Command command = Command::None;
    QString user;  // login: the account; empty for the saved one
    QString area;  // lines: only this area; test, connect: this area
    QString line;  // connect: the line by name; empty for --fastest or the window's last choice
    bool fastest = false;                              // connect --fastest
    std::optional<platform::TunnelProtocol> protocol;  // connect --protocol; none: saved
    bool json = false;
    std::optional<Language> language;  // none: the saved preference
    bool demo = false;
    QString serviceConfig;  // empty: the installed default
    QString userHive;       // empty: the registry's default location
    QString machineHive;
    QString helperBus;  // empty: the system bus
    QString error;      // set when the arguments could not be used
};

// args includes the program name first. env gives an environment variable ("" when unset).
CommandLine parseCommandLine(const QStringList& args,
                             const std::function<QString(const char*)>& env);

// "zh-CN", "en" or "zh-TW"; none for anything else.
std::optional<Language> languageNamed(const QString& name);

// Every command, option and exit code.
QString helpText();

}  // namespace vemo::cli
