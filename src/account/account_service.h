#pragma once
// The service settings the account exchanges work with.

namespace vemo {

struct ServiceSettings;

// *cs().env.service, or a set of empty values when none was loaded (every exchange then fails
// or compares against empty texts instead of crashing).
const ServiceSettings& currentServiceSettings();

}  // namespace vemo
