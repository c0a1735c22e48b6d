// vemo-stand-in-pppd file OPTIONS [option ...]
//
// Takes pppd's place in dial tests: reads the options file (and any options on the command
// line) as pppd does, then acts by the scenario named in VEMO_STAND_IN_PPPD_SCENARIO (see
// scenario.h): brings up a TUN link, writes the link pid file "ppp-<linkname>.pid" (pid, then
// the interface), sends READY=1 to NOTIFY_SOCKET and stays up until told to end; or exits with
// a chosen pppd status; or drops the link after a set time, or when sent SIGUSR1.

#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "default_route.h"
#include "options_words.h"
#include "scenario.h"
#include "tun_link.h"

namespace {

// pppd's statuses the stand-in gives besides the scenario's own.
constexpr int kFatalError = 1;
constexpr int kOptionError = 2;
constexpr int kEndedBySignal = 5;
constexpr int kHangup = 16;

std::string readFile(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The words of the command line with every "file NAME" replaced by that file's words.
bool collectWords(const std::vector<std::string>& args, std::vector<std::string>* words) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "file" || i + 1 >= args.size()) {
            words->push_back(args[i]);
            continue;
        }
        bool ok = false;
        const std::string text = readFile(args[++i], &ok);
        if (!ok) return false;
        for (std::string& word : standInPppd::splitOptionWords(text))
            words->push_back(std::move(word));
    }
    return true;
}

std::string valueAfter(const std::vector<std::string>& words, const std::string& option) {
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == option) return words[i + 1];
    return {};
}

bool hasWord(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// One word per line, with backslash, newline and other control bytes escaped so a word that
// holds a line break still reads as one line.
void writeReport(const std::string& path, const std::vector<std::string>& words) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& word : words) {
        for (const char c : word) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '\\')
                out << "\\\\";
            else if (byte < 0x20 || byte == 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
                out << escaped;
            } else
                out << c;
        }
        out << '\n';
    }
}

bool notifyReady() {
    const char* path = std::getenv("NOTIFY_SOCKET");
    if (!path || !*path) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    static const char message[] = "READY=1\nSTATUS=link up\n";
    const bool sent = sendto(fd, message, sizeof message - 1, 0,
                             reinterpret_cast<const sockaddr*>(&address), sizeof address) >= 0;
    close(fd);
    return sent;
}

// Waits ms (or for ever when negative) for an ending signal; true when one came.
bool endSignalWithin(const sigset_t& endSignals, int ms) {
    if (ms < 0) return sigwaitinfo(&endSignals, nullptr) > 0;
    timespec limit{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    for (;;) {
        timespec before{};
        clock_gettime(CLOCK_MONOTONIC, &before);
        if (sigtimedwait(&endSignals, nullptr, &limit) > 0) return true;
        if (errno != EINTR) return false;
        timespec after{};
        clock_gettime(CLOCK_MONOTONIC, &after);
        const long spent =
            (after.tv_sec - before.tv_sec) * 1000L + (after.tv_nsec - before.tv_nsec) / 1000000L;
        const long left =
            static_cast<long>(limit.tv_sec) * 1000L + limit.tv_nsec / 1000000L - spent;
        if (left <= 0) return false;
        limit = {left / 1000, (left % 1000) * 1000000L};
    }
}

class PidFile {
  public:
    PidFile(std::string path) : path_(std::move(path)) {}
    ~PidFile() {
        if (written_) unlink(path_.c_str());
    }
    bool write(const std::string& interfaceName) {
        std::ofstream out(path_);
        out << getpid() << '\n' << interfaceName << '\n';
        written_ = static_cast<bool>(out);
        return written_;
    }

  private:
    std::string path_;
    bool written_ = false;
};

int run(const std::vector<std::string>& args) {
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGHUP);
    sigaddset(&endSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &endSignals, nullptr);

    std::vector<std::string> words;
    if (!collectWords(args, &words)) return kOptionError;
    const char* scenarioPath = std::getenv("VEMO_STAND_IN_PPPD_SCENARIO");
    bool ok = false;
    std::string error;
    const auto scenario = standInPppd::parseScenario(
        scenarioPath ? readFile(scenarioPath, &ok) : std::string(), &error);
    if (!scenario) {
        std::fprintf(stderr, "vemo-stand-in-pppd: %s\n", error.c_str());
        return kFatalError;
    }
    if (scenario->ignoreTerm) {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigdelset(&endSignals, SIGTERM);
        signal(SIGTERM, SIG_IGN);
        sigprocmask(SIG_UNBLOCK, &term, nullptr);
    }
    if (!scenario->reportPath.empty()) writeReport(scenario->reportPath, words);
    const std::string linkName = valueAfter(words, "linkname");
    if (linkName.empty()) return kOptionError;

    if (endSignalWithin(endSignals, scenario->readyAfterMs)) return kEndedBySignal;
    using Outcome = standInPppd::Scenario::Outcome;
    if (scenario->outcome == Outcome::Exit) return scenario->exitStatus;
    if (scenario->outcome == Outcome::Wait)
        return endSignalWithin(endSignals, -1) ? kEndedBySignal : kFatalError;

    if (!scenario->routeNeededTo.empty() && !standInPppd::hasRouteTo(scenario->routeNeededTo))
        return kHangup;
    standInPppd::TunLink link;
    if (!link.open(scenario->interfaceName, scenario->address, scenario->peer, &error)) {
        std::fprintf(stderr, "vemo-stand-in-pppd: %s\n", error.c_str());
        return kFatalError;
    }
    standInPppd::DefaultRouteTakeover defaultRoute;
    if (scenario->defaultRouteFromOptions && hasWord(words, "defaultroute") &&
        !defaultRoute.takeOver(scenario->interfaceName, hasWord(words, "replacedefaultroute"),
                               &error)) {
        std::fprintf(stderr, "vemo-stand-in-pppd: %s\n", error.c_str());
        return kFatalError;
    }
    PidFile pidFile(scenario->pidFolder + "/ppp-" + linkName + ".pid");
    if (!pidFile.write(scenario->interfaceName) || !notifyReady()) return kFatalError;
    // SIGUSR1 drops the up link from outside, as a link ends whose far end went silent.
    sigset_t linkSignals = endSignals;
    sigaddset(&linkSignals, SIGUSR1);
    sigprocmask(SIG_BLOCK, &linkSignals, nullptr);
    const int signalFd = signalfd(-1, &linkSignals, SFD_CLOEXEC);
    if (signalFd < 0) return kFatalError;
    const int ended = link.serveUntilSignal(signalFd, scenario->dropAfterMs, scenario->blackHole);
    return ended == 0 || ended == SIGUSR1 ? kHangup : kEndedBySignal;
}

}  // namespace

int main(int argc, char** argv) {
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
