/*
 * Runs one invocation of the command line from its arguments to the exit code. The arguments are
 * parsed first, so a usage error or a call for help ends before settings or hives are touched.
 * After that the service settings, the registry and the secrets are set up and lent to the command
 * through a RunContext, and runCommand calls the handler.
 */
#include "cli/cli_main.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "cli/cli_commands.h"
#include "cli/cli_saved_login.h"
#include "core/program_arguments.h"
#include "core/service_location.h"
#include "core/service_settings.h"
#include "platform/registry/hive_registry.h"
#include "platform/secrets/secrets.h"

namespace vemo::cli {

namespace {

// An option left empty counts as not given.
QString orDefault(const QString& value, const QString& fallback) {
    return value.isEmpty() ? fallback : value;
}

Exit runCommand(const RunContext& run, const CommandLine& line) {
    switch (line.command) {
        case Command::Login:
            return runLogin(run, line);
        case Command::Lines:
            return runLines(run, line);
        case Command::Status:
            return runStatus(run, line);
        case Command::Test:
            return runTest(run, line);
        case Command::Connect:
            return runConnect(run, line);
        case Command::Next:
            return runNext(run, line);
        case Command::Disconnect:
            return runDisconnect(run, line);
        case Command::None:
            break;
    }
    // Reached for Command::None, so a line without a command ends as a usage error.
    return Exit::Usage;
}

}  // namespace

int cliMain(int argc, char** argv) {
    const CommandLine line = parseCommandLine(
        programArguments(argc, argv), [](const char* name) { return qEnvironmentVariable(name); });
    if (!line.error.isEmpty()) {
        complain(line.error + QStringLiteral("\nTry 'vemoipclient-cli --help'."));
        return exitValue(Exit::Usage);
    }
    if (line.help) {
        std::fputs(helpText().toLocal8Bit().constData(), stdout);
        return exitValue(Exit::Ok);
    }
    // Must exist before applicationDirPath() is called below, which happens even when a settings
    // path was given.
    const QCoreApplication app(argc, argv);

    QString error;
    const QString configPath =
        orDefault(line.serviceConfig, defaultServiceConfig(QCoreApplication::applicationDirPath()));
    const std::optional<ServiceSettings> service = loadServiceSettings(configPath, &error);
    if (!service) {
        complain(error);
        return exitValue(Exit::Usage);
    }
    const QString userHive =
        orDefault(line.userHive, platform::HiveRegistry::defaultUserHivePath());
    platform::HiveRegistry registry(
        userHive, orDefault(line.machineHive, platform::HiveRegistry::defaultMachineHivePath()));
    // Takes the same user hive path as the registry, so an overridden hive applies to both.
    const std::unique_ptr<platform::Secrets> secrets =
        platform::makeSecrets(platform::defaultSecretKeyPath(), userHive, true);

    // The context only borrows pointers to the locals above; they outlive runCommand, but nothing
    // may keep them beyond it.
    RunContext run;
    run.service = &*service;
    run.registry = &registry;
    run.secrets = secrets.get();
    // The option wins over the language saved in the hive, and Unchosen stands when neither is
    // there.
    run.language = line.language.value_or(savedLanguage(&registry).value_or(Language::Unchosen));
    return exitValue(runCommand(run, line));
}

}  // namespace vemo::cli
