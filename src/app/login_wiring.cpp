#include "app/login_wiring.h"

#include <memory>

#include "account/login_dialog.h"
#include "account/login_procedure.h"
#include "account/login_store.h"
#include "app/main_window.h"
#include "core/client_state.h"
#include "platform/registry/hive_registry.h"
#include "platform/secrets/secrets.h"

namespace vemo {

namespace {

// Keeps the secret layer alive with the window when the environment brought none.
class SecretsOwner : public QObject {
  public:
    SecretsOwner(QObject* parent, std::unique_ptr<platform::Secrets> secrets)
        : QObject(parent), secrets_(std::move(secrets)) {}
    ~SecretsOwner() override {
        if (cs().env.secrets == secrets_.get()) cs().env.secrets = nullptr;
    }

  private:
    std::unique_ptr<platform::Secrets> secrets_;
};

}  // namespace

void wireLogin(MainWindow& frm) {
    if (!cs().env.secrets) {
        auto secrets = platform::makeSecrets(platform::defaultSecretKeyPath(),
                                             platform::HiveRegistry::defaultUserHivePath(), true);
        cs().env.secrets = secrets.get();
        new SecretsOwner(&frm, std::move(secrets));
    }
    frm.hooks.setupLoginDialog = [](LoginDialog& dialog) {
        new LoginProcedure(dialog);
        dialog.restoreStoredLogin = restorestoredlogin;
    };
}

}  // namespace vemo
