/*
 * Gives each login dialog its procedure and its restore function through a hook that MainWindow
 * runs before calling restoreChoices on the dialog.
 */
#include "app/login_wiring.h"

#include "account/login_dialog.h"
#include "account/login_procedure.h"
#include "account/login_store.h"
#include "app/client_session.h"
#include "app/main_window.h"

namespace vemo {

void wireLogin(MainWindow& frm) {
    frm.hooks.setupLoginDialog = [&frm](LoginDialog& dialog) {
        new LoginProcedure(dialog, frm.session().account);
        dialog.restoreStoredLogin = restoreRememberedLogin;
    };
}

}  // namespace vemo
