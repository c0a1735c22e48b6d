/*
 * Turns "key=value" lines into a Scenario and stops at the first line it can't accept. Each line
 * is split at its first '=', then the value is either stored as text or passed to a reader that
 * checks it as a number, an outcome or one of two words. A failure fills *error and returns
 * nothing, so a half-read scenario never gets out. Keys that don't occur keep the defaults of the
 * struct, and when a key is repeated the last line wins.
 */
#include "scenario.h"

#include <sstream>

namespace standInPppd {

namespace {

bool readNumber(const std::string& value, int* out) {
    try {
        // stoi stops at the first character that isn't part of the number, so "12ms" would pass as
        // 12. Comparing the count used with the length refuses it.
        std::size_t used = 0;
        *out = std::stoi(value, &used);
        return used == value.size();
    } catch (const std::exception&) {
        // stoi throws when there is no number, as for an empty value, and when the number doesn't
        // fit an int.
        return false;
    }
}

bool readOutcome(const std::string& value, Scenario::Outcome* out) {
    if (value == "up")
        *out = Scenario::Outcome::Up;
    else if (value == "exit")
        *out = Scenario::Outcome::Exit;
    else if (value == "wait")
        *out = Scenario::Outcome::Wait;
    else
        return false;
    return true;
}

// A key that takes one of two words: the first leaves *second false, the other sets it.
bool readChoice(const std::string& value, const char* first, const char* other, bool* second) {
    // For on_term, "end" gives false and "ignore" gives true; any other word leaves *second as it
    // was.
    if (value != first && value != other) return false;
    *second = value == other;
    return true;
}

}  // namespace

std::optional<Scenario> parseScenario(const std::string& text, std::string* error) {
    Scenario scenario;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Only a '#' in the first column starts a comment. A line of blanks isn't empty, so it is
        // refused as an unknown key.
        if (line.empty() || line[0] == '#') continue;
        const std::size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        // Later '=' signs stay in the value. Without one, the whole line is the key; the test for
        // npos is needed because npos + 1 wraps to 0 and would make the whole line the value too.
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        bool ok = true;
        if (key == "pid_folder")
            scenario.pidFolder = value;
        else if (key == "outcome")
            ok = readOutcome(value, &scenario.outcome);
        else if (key == "exit_status")
            ok = readNumber(value, &scenario.exitStatus);
        else if (key == "interface")
            scenario.interfaceName = value;
        else if (key == "address")
            scenario.address = value;
        else if (key == "peer")
            scenario.peer = value;
        else if (key == "ready_after_ms")
            ok = readNumber(value, &scenario.readyAfterMs);
        else if (key == "drop_after_ms")
            ok = readNumber(value, &scenario.dropAfterMs);
        else if (key == "report")
            scenario.reportPath = value;
        else if (key == "on_term")
            ok = readChoice(value, "end", "ignore", &scenario.ignoreTerm);
        else if (key == "tunnel")
            ok = readChoice(value, "echo", "blackhole", &scenario.blackHole);
        else if (key == "needs_route_to")
            scenario.routeNeededTo = value;
        else if (key == "default_route")
            ok = readChoice(value, "keep", "options", &scenario.defaultRouteFromOptions);
        else
            ok = false;
        if (!ok) {
            *error = "bad scenario line: " + line;
            return std::nullopt;
        }
    }
    // Checked after the loop because the key may stand on any line; "pid_folder=" with nothing
    // behind it counts as missing.
    if (scenario.pidFolder.empty()) {
        *error = "the scenario names no pid_folder";
        return std::nullopt;
    }
    return scenario;
}

}  // namespace standInPppd
