/*
 * Builds a DemoOptions from the command line or ends the process. The option objects are declared
 * first, registered together, and then read back by object rather than by name, so each name is
 * spelled once. Values are mostly passed on as text: host and port are taken apart by
 * splitHostPort(), and the PATH=VALUE pairs are only collected here, not checked.
 */
#include "demo_options.h"

#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>

namespace vemo::demo {

namespace {

// Shown by --help. The accounts listed are those of the shipped data file, so the text does not
// follow a different --data file and has to be kept in step by hand.
const char* const kDescription =
    "A loopback peer speaking the account service protocol of vemoipclient with demo accounts\n"
    "and lines. It plays the discovery, fallback, account, current-address and registration\n"
    "servers at once and writes its own host:port into the discovery answer.\n"
    "\n"
    "Demo accounts (shipped data): demo/demo123, expire/expire123 (expired), useup/useup123\n"
    "(trial used up), short/short123 (2 days left), plus/p+ss&w0rd.\n"
    "\n"
    "Admin paths (loopback only): POST /__admin/stall?path=P&ms=N, POST /__admin/fixed?path=P\n"
    "(body = reply text), POST /__admin/fail?path=P&status=N, POST\n"
    "/__admin/redirect?path=P&location=URL, POST /__admin/clear (behaviours, recorded\n"
    "requests and status sessions), GET /__admin/requests (JSON of the recorded requests, only\n"
    "with --record-requests).";

// Being noreturn, it lets the parser code go on after a call as if the check had passed.
[[noreturn]] void usageError(const QString& message) {
    std::fprintf(stderr, "vemo-demo-service: %s\n", qPrintable(message));
    std::exit(2);
}

}  // namespace

// Splits at the last colon, so colons inside the host stay with it: "[::1]:80" gives "[::1]" and
// 80. An empty host, an empty port and a port above 65535 are refused; port 0 is accepted because
// it asks for a free one when listening.
std::optional<std::pair<QString, int>> splitHostPort(const QString& hostPort) {
    const qsizetype colon = hostPort.lastIndexOf(':');
    if (colon <= 0) return std::nullopt;
    bool ok = false;
    const int port = hostPort.mid(colon + 1).toInt(&ok);
    if (!ok || port < 0 || port > 65535) return std::nullopt;
    return std::pair{hostPort.left(colon), port};
}

DemoOptions parseDemoOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addHelpOption();
    // Has no default value, so leaving it out yields the empty string that DemoOptions::listen
    // documents. The same goes for --update-mode.
    const QCommandLineOption listen(
        "listen",
        "Loopback address and port to listen on (port 0: a free one). Default: the "
        "discovery server of the service settings.",
        "HOST:PORT");
    // The default is joined into the help text by literal concatenation, so the macro must expand
    // to a string literal. The same holds for VEMO_DEMO_DATA.
    const QCommandLineOption config(
        "service-config",
        "The service settings file the client reads too (default: " VEMO_DEFAULT_SERVICE_CONFIG
        ").",
        "FILE", VEMO_DEFAULT_SERVICE_CONFIG);
    const QCommandLineOption data("data",
                                  "Demo accounts, areas and lines (default: " VEMO_DEMO_DATA ").",
                                  "FILE", VEMO_DEMO_DATA);
    const QCommandLineOption portFile("port-file", "Write the bound port to FILE once listening.",
                                      "FILE");
    const QCommandLineOption version("announce-version",
                                     "Client version the discovery answer announces (default 8.1; "
                                     "8.2 makes the client offer an update).",
                                     "VERSION", "8.1");
    const QCommandLineOption updateMode("update-mode",
                                        "Update mode of the discovery answer (3: the update is "
                                        "mandatory). Default: the data file's.",
                                        "MODE");
    const QCommandLineOption stall(
        "stall", "Wait MS milliseconds before answering PATH (repeatable).", "PATH=MS");
    const QCommandLineOption fixed(
        "fixed", "Answer PATH with TEXT (\\n, \\r, \\t, \\\\ understood; repeatable).",
        "PATH=TEXT");
    const QCommandLineOption fail("fail", "Answer PATH with HTTP status CODE (repeatable).",
                                  "PATH=CODE");
    const QCommandLineOption redirect("redirect", "Answer PATH with a 302 to URL (repeatable).",
                                      "PATH=URL");
    const QCommandLineOption record(
        "record-requests",
        "Keep every request received, bodies and so passwords included, and hand them out on "
        "GET /__admin/requests. Off by default: nothing is kept.");
    parser.addOptions({listen, config, data, portFile, version, updateMode, stall, fixed, fail,
                       redirect, record});
    // parse() only records what it finds, unlike process(), which would handle errors and --help
    // itself with its own exit status. It skips the first argument as the program name, so the
    // list must include that. An unknown option ends here even when --help is also given.
    if (!parser.parse(arguments)) usageError(parser.errorText());
    if (parser.isSet("help")) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::exit(0);
    }
    // The service takes options only, so a stray word is reported rather than ignored.
    if (!parser.positionalArguments().isEmpty()) {
        usageError("unexpected argument " + parser.positionalArguments().first());
    }

    DemoOptions options;
    options.listen = parser.value(listen);
    options.serviceConfig = parser.value(config);
    options.dataFile = parser.value(data);
    options.portFile = parser.value(portFile);
    options.announceVersion = parser.value(version);
    options.updateMode = parser.value(updateMode);
    options.recordRequests = parser.isSet(record);
    // Goes kind by kind, so all stalls come before all fixed texts, then failures, then redirects;
    // within one kind the command-line order is kept. With several values for one path and kind,
    // applying them in turn leaves the last in force.
    for (const QCommandLineOption* kind : {&stall, &fixed, &fail, &redirect}) {
        for (const QString& value : parser.values(*kind)) {
            // The option name doubles as the kind that Overrides::setFromOption() compares with,
            // so renaming an option here means changing it there.
            options.overrides.emplace_back(kind->names().first(), value);
        }
    }
    return options;
}

}  // namespace vemo::demo
