#pragma once
// The start-up word about missing rights: a client that cannot change routes and DNS can log in
// and test lines but never connect, and would otherwise only find out at the first dial.

class QWidget;

namespace vemo {

// Says once, through cs().env.prompts in the window's language, that connecting needs the rights
// and how to get them. A demo run changes nothing on the host and is told nothing. True when
// the message was shown.
bool tellMissingNetworkRights(bool canChangeRoutes, bool demo, QWidget* parent);

}  // namespace vemo
