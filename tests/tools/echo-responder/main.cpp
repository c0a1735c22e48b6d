// vemo-echo-responder [--netns NAME|PATH] [--report] ADDRESS=MS|never|unreach ...
//
// Answers ICMP echo requests sent to each ADDRESS: an echo reply after MS milliseconds, a host
// unreachable error at once, or nothing. Addresses without a rule get nothing. Meant for a
// network namespace whose kernel echo replies are off (net.ipv4.icmp_echo_ignore_all=1).
// Prints "ready" once listening; with --report also "request ADDRESS" for every request seen
// and "answered ADDRESS" for every answer sent. Ends on SIGTERM, SIGINT or when stdin closes.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "responder.h"

namespace {

bool enterNamespace(const std::string& name, std::string* error) {
    const std::string path = name.find('/') == std::string::npos ? "/run/netns/" + name : name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
        *error = path + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = echoResponder::parseOptions(args, &error);
    if (!options) {
        std::fprintf(stderr, "vemo-echo-responder: %s\n", error.c_str());
        std::fprintf(stderr,
                     "usage: vemo-echo-responder [--netns NAME|PATH] [--report] "
                     "ADDRESS=MS|never|unreach ...\n");
        return 2;
    }
    if (!options->netns.empty() && !enterNamespace(options->netns, &error)) {
        std::fprintf(stderr, "vemo-echo-responder: %s\n", error.c_str());
        return 1;
    }
    echoResponder::Responder responder(std::move(*options));
    if (!responder.open(&error)) {
        std::fprintf(stderr, "vemo-echo-responder: %s\n", error.c_str());
        return 1;
    }
    responder.run();
    return 0;
}
