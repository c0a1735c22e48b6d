#pragma once
// What the responder does for each destination address.

#include <netinet/in.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace echoResponder {

enum class Action { Reply, Unreachable, Never };

struct Rule {
    Action action = Action::Never;
    std::chrono::milliseconds delay{0};
};

struct Options {
    std::string netns;  // "" = the namespace we were started in
    bool report = false;
    std::map<in_addr_t, Rule> rules;  // by destination, network byte order
};

// Parses the command line; nullopt with error set on a bad argument.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string* error);

// The rule for a destination; addresses without a rule are never answered.
Rule ruleFor(const Options& options, in_addr_t destination);

}  // namespace echoResponder
