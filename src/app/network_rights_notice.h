#pragma once
// The start-up word about missing rights: a client that cannot change routes and DNS can log in
// and test lines but never connect, and would otherwise only find out at the first dial.

class QWidget;

namespace vemo {

struct ClientContext;

// Says once, through context's prompts in its language, that connecting needs the rights and
// how to get them. A demo run changes nothing on the host and is told nothing. True when the
// message was shown.
bool tellMissingNetworkRights(const ClientContext& context, bool canChangeRoutes, bool demo,
                              QWidget* parent);

// Says, in the window's language, that the privileged helper that makes the host changes
// cannot be reached, so connecting will fail. True when the message was shown.
bool tellHelperUnavailable(const ClientContext& context, bool reachable, QWidget* parent);

}  // namespace vemo
