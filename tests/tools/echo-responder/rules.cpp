/*
 * Turns the command line into Options and looks up the rule for an address. parseOptions() stops
 * at the first bad argument, and parseAction() reads the part after the equals sign.
 */
#include "rules.h"

#include <arpa/inet.h>

#include <charconv>

namespace echoResponder {

namespace {

std::optional<Rule> parseAction(const std::string& text) {
    if (text == "never") return Rule{Action::Never, {}};
    if (text == "unreach") return Rule{Action::Unreachable, {}};
    int ms = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // The whole text must be a number: "10ms" stops early, "-5" is negative, and empty or
    // overflowing text sets ec.
    if (ec != std::errc{} || end != text.data() + text.size() || ms < 0) return std::nullopt;
    return Rule{Action::Reply, std::chrono::milliseconds(ms)};
}

}  // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string* error) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Without a value after it, --netns falls through and is refused as a bad argument.
        if (arg == "--netns" && i + 1 < args.size()) {
            options.netns = args[++i];
            continue;
        }
        if (arg == "--report") {
            options.report = true;
            continue;
        }
        const auto equals = arg.find('=');
        in_addr address{};
        const std::string host = arg.substr(0, equals);
        if (equals == std::string::npos || ::inet_pton(AF_INET, host.c_str(), &address) != 1) {
            *error = "bad argument: " + arg;
            return std::nullopt;
        }
        const auto rule = parseAction(arg.substr(equals + 1));
        if (!rule) {
            *error = "bad rule: " + arg;
            return std::nullopt;
        }
        // An address given twice keeps its last rule.
        options.rules[address.s_addr] = *rule;
    }
    return options;
}

Rule ruleFor(const Options& options, in_addr_t destination) {
    const auto found = options.rules.find(destination);
    // A default Rule has Action::Never.
    return found == options.rules.end() ? Rule{} : found->second;
}

}  // namespace echoResponder
