#include "app/account_dialogs_wiring.h"

#include <QPointer>

#include "account/exchanges.h"
#include "account/login_dialog.h"
#include "account/password_dialog.h"
#include "account/registration_dialog.h"
#include "app/client_session.h"
#include "app/main_window.h"
#include "core/client_context.h"
#include "net/gateway_adapter_address.h"
#include "net/host_tables.h"

namespace vemo {

namespace {

// Registration starts from the login dialog too; a dialog under it would be hidden behind it.
QWidget* dialogParent(MainWindow& frm) {
    if (frm.activeLoginDialog) return frm.activeLoginDialog;
    return &frm;
}

// The parent may be destroyed while the dialog runs its own event loop, taking the dialog with
// it; the guard keeps it from being deleted twice.
void showModalOnce(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    dialog->exec();
    delete guard.data();
}

}  // namespace

void wireAccountDialogs(MainWindow& frm) {
    frm.hooks.showRegisterDialog = [&frm] {
        const ClientContext& context = frm.session().context;
        const HostTables tables(context.env.netTables, context.env.resolver);
        showModalOnce(new RegistrationDialog(
            context, registrationUrl(frm.session().account, serviceOf(context.env)),
            frm.session().connection, [tables] { return gatewayAdapterMac(tables); },
            dialogParent(frm)));
    };
    frm.hooks.showPasswordDialog = [&frm] {
        const ClientContext& context = frm.session().context;
        showModalOnce(new PasswordChangeDialog(
            context, passwordChangeUrl(frm.session().account, serviceOf(context.env)),
            dialogParent(frm)));
    };
}

}  // namespace vemo
