#pragma once
// The host facilities of one client run, built from the command line and environment, and
// owned for the whole run. cs().env points into it.

#include <QString>
#include <memory>

#include "app/cli_options.h"
#include "core/client_state.h"
#include "core/service_settings.h"

namespace vemo {

namespace platform {
class HiveRegistry;
class QtPrompts;
class RealClock;
class Secrets;
class SystemDesktop;
}  // namespace platform

class RuntimeEnvironment {
  public:
    RuntimeEnvironment();
    ~RuntimeEnvironment();

    // Reads the service settings and opens the hives. On failure error holds one line naming
    // the file (and the line when the file was read).
    bool build(const CliOptions& options, const QString& applicationDir, QString* error);

    const Env& env() const { return env_; }
    platform::QtPrompts& prompts() { return *prompts_; }

  private:
    Env env_;
    ServiceSettings service_;
    std::unique_ptr<platform::HiveRegistry> registry_;
    std::unique_ptr<platform::Secrets> secrets_;
    std::unique_ptr<platform::RealClock> clock_;
    std::unique_ptr<platform::QtPrompts> prompts_;
    std::unique_ptr<platform::SystemDesktop> desktop_;
};

}  // namespace vemo
