#include "app/login_wiring.h"

#include "account/login_dialog.h"
#include "account/login_procedure.h"
#include "account/login_store.h"
#include "app/main_window.h"

namespace vemo {

void wireLogin(MainWindow& frm) {
    frm.hooks.setupLoginDialog = [](LoginDialog& dialog) {
        new LoginProcedure(dialog);
        dialog.restoreStoredLogin = restorestoredlogin;
    };
}

}  // namespace vemo
