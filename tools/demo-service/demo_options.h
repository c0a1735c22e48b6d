#pragma once
// Command line of vemo-demo-service.

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace vemo::demo {

struct DemoOptions {
    QString listen;  // host:port; "" = the discovery server of the service settings
    QString serviceConfig;
    QString dataFile;
    QString portFile;
    QString announceVersion = QStringLiteral("8.1");
    QString updateMode;  // "" = the data file's
    // Keep the requests received, bodies and so passwords included, for GET /__admin/requests.
    bool recordRequests = false;
    // (kind, "PATH=VALUE") with kind stall, fixed, fail or redirect, in command-line order.
    std::vector<std::pair<QString, QString>> overrides;
};

// Parses the arguments of the running QCoreApplication. --help prints the options and exits;
// a bad argument prints why and exits with status 2.
DemoOptions parseDemoOptions(const QStringList& arguments);

// "host:port" -> (host, port); nothing when the form is wrong.
std::optional<std::pair<QString, int>> splitHostPort(const QString& hostPort);

}  // namespace vemo::demo
