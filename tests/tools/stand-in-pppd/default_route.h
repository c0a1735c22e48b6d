#pragma once
// The default route as pppd's "defaultroute" and "replacedefaultroute" options make it: the link
// becomes the default route while it is up (over an existing one only with replace), and the
// route it replaced is put back when the link ends. The routes are changed with `ip`, run with
// an argument vector.

#include <string>
#include <vector>

namespace standInPppd {

// Whether the routing table leads to the IPv4 address (`ip route get` finds a route).
bool hasRouteTo(const std::string& address);

class DefaultRouteTakeover {
  public:
    DefaultRouteTakeover() = default;
    ~DefaultRouteTakeover();
    DefaultRouteTakeover(const DefaultRouteTakeover&) = delete;
    DefaultRouteTakeover& operator=(const DefaultRouteTakeover&) = delete;

    // Leads the default route into interfaceName; false (with *error) when `ip` refused.
    // Without replace an existing default route is left alone, as pppd leaves it.
    bool takeOver(const std::string& interfaceName, bool replace, std::string* error);

  private:
    std::string interfaceName_;
    std::vector<std::string> replaced_;  // the replaced route's words as `ip route show` gave them
};

}  // namespace standInPppd
