/*
 * Changes the IPv4 default route by running `ip` and reading its exit status and output.
 * takeOver() records each change once it has succeeded, and the destructor undoes just what was
 * recorded, so a takeover that fails halfway is also rolled back.
 */
#include "default_route.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

namespace standInPppd {

namespace {

// Runs `ip args...`; true when it exits 0. *output gets its standard output when given.
bool runIp(const std::vector<std::string>& args, std::string* output = nullptr) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        // The copy made by dup2 lacks the close-on-exec flag, so it survives into `ip` while both
        // original descriptors close.
        dup2(pipeFds[1], STDOUT_FILENO);
        std::vector<char*> argv;
        static char program[] = "ip";
        argv.push_back(program);
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(program, argv.data());
        // Reached only when exec fails; _exit keeps the forked copy from flushing the parent's
        // stdio buffers or running its exit handlers.
        _exit(127);
    }
    // While the parent held this end open, the read loop would never see the end of the output.
    close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    // Reads to the end before waitpid, so a child with more output than the pipe holds cannot
    // block for ever.
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (output) *output = text;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// With several default routes only the first listed is taken; empty text gives no words.
std::vector<std::string> firstLineWords(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    std::istringstream wordsOfLine(line);
    std::vector<std::string> words;
    for (std::string word; wordsOfLine >> word;) words.push_back(word);
    return words;
}

std::vector<std::string> routeCommand(const char* verb, const std::vector<std::string>& route) {
    std::vector<std::string> args{"-4", "route", verb};
    args.insert(args.end(), route.begin(), route.end());
    return args;
}

}  // namespace

bool hasRouteTo(const std::string& address) {
    std::string shown;
    return runIp({"-4", "route", "get", address}, &shown);
}

bool DefaultRouteTakeover::takeOver(const std::string& interfaceName, bool replace,
                                    std::string* error) {
    std::string shown;
    if (!runIp({"-4", "route", "show", "default"}, &shown)) {
        *error = "ip route show default failed";
        return false;
    }
    const std::vector<std::string> existing = firstLineWords(shown);
    // Nothing is recorded here, so the destructor leaves the existing route alone.
    if (!existing.empty() && !replace) return true;
    if (!existing.empty()) {
        if (!runIp(routeCommand("del", existing))) {
            *error = "cannot delete the default route it replaces";
            return false;
        }
        // Recorded before the new route is added, so the old one comes back even if that add
        // fails.
        replaced_ = existing;
    }
    if (!runIp({"-4", "route", "add", "default", "dev", interfaceName})) {
        *error = "cannot add the default route into " + interfaceName;
        return false;
    }
    interfaceName_ = interfaceName;
    return true;
}

DefaultRouteTakeover::~DefaultRouteTakeover() {
    if (!interfaceName_.empty()) runIp({"-4", "route", "del", "default", "dev", interfaceName_});
    // pppd puts back the route it replaced even when another has come meanwhile; `ip` refuses
    // only an identical one.
    if (!replaced_.empty()) runIp(routeCommand("add", replaced_));
}

}  // namespace standInPppd
