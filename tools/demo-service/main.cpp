// vemo-demo-service: serves the account protocol on a loopback address until SIGINT/SIGTERM.
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <csignal>
#include <cstdio>
#include <thread>

#include "core/service_settings.h"
#include "demo_data.h"
#include "demo_options.h"
#include "demo_server.h"

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "vemo-demo-service: %s\n", qPrintable(message));
    return 1;
}

// The server threads inherit the blocked mask; one thread takes the signal and ends the
// process, which holds nothing that needs saving.
void stopOnSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Without this, writing to a connection the client has closed could end the whole process
    // instead of returning an error.
    std::signal(SIGPIPE, SIG_IGN);
    // The set is captured by value because the detached thread outlives this function's locals.
    std::thread([set] {
        int signal = 0;
        sigwait(&set, &signal);
        // Skips destructors and exit handlers, so nothing is torn down while server threads still
        // use it.
        _exit(0);
    }).detach();
}

bool writePort(const QString& path, int port) {
    // QSaveFile writes to a temporary file and renames it on commit(), so a script waiting for the
    // port file does not read a half-written one. A failed write also makes commit() return false.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QByteArray::number(port) + '\n');
    return file.commit();
}

}  // namespace

int main(int argc, char** argv) {
    // Must run before anything starts a thread: a thread created earlier would keep the signals
    // unblocked and could be handed them.
    stopOnSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("vemo-demo-service");
    using namespace vemo;
    const demo::DemoOptions options = demo::parseDemoOptions(app.arguments());

    QString error;
    const auto service = loadServiceSettings(options.serviceConfig, &error);
    if (!service) return fail(error);
    auto data = demo::loadDemoData(options.dataFile, &error);
    if (!data) return fail(error);

    const auto listen =
        demo::splitHostPort(options.listen.isEmpty() ? service->discovery : options.listen);
    if (!listen) return fail("--listen needs HOST:PORT");

    demo::Identity identity;
    identity.version = options.announceVersion;
    identity.updateMode = options.updateMode.isEmpty() ? data->updateMode : options.updateMode;
    demo::DemoServer server(*service, std::move(*data), identity);
    server.setRecording(options.recordRequests);
    // Set before the port is bound, so even the first request meets them.
    for (const auto& [kind, value] : options.overrides) {
        if (!server.overrides().setFromOption(kind, value)) {
            return fail("--" + kind + " needs /PATH=VALUE, got " + value);
        }
    }
    if (!server.bind(listen->first, listen->second, &error)) return fail(error);
    // Written after bind(), since with port 0 the actual number is known only then.
    if (!options.portFile.isEmpty() && !writePort(options.portFile, server.port())) {
        return fail("cannot write " + options.portFile);
    }
    std::printf("vemo-demo-service listening on %s\n", qPrintable(server.hostPort()));
    // stdout is fully buffered when piped, and run() blocks, so without the flush a parent process
    // would not see the line.
    std::fflush(stdout);
    return server.run() ? 0 : fail("the server stopped unexpectedly");
}
