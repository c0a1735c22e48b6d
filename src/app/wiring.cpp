/*
 * Builds the subsystems in dependency order and collects them in one struct. Later calls take what
 * earlier ones returned, as the connection does with the line tree, the latency tests and the host
 * network, so moving a call up can leave it without a part it needs.
 */
#include "app/wiring.h"

#include "account/tokens.h"
#include "app/accessibility.h"
#include "app/account_checks_wiring.h"
#include "app/account_dialogs_wiring.h"
#include "app/catalogue_wiring.h"
#include "app/client_session.h"
#include "app/connection_wiring.h"
#include "app/control_wiring.h"
#include "app/hostnet_wiring.h"
#include "app/latency_wiring.h"
#include "app/login_wiring.h"
#include "app/main_window.h"
#include "app/preferences_holder.h"
#include "app/settings_wiring.h"

namespace vemo {

Subsystems wireSubsystems(MainWindow& frm, const HandlerLayers& layers) {
    Subsystems built;
    // The catalogue goes first: it installs the line tree's model that the latency tests use.
    const CatalogueHandlers catalogue = wireCatalogue(frm);
    built.catalogue = catalogue.catalogue;
    built.lineTree = catalogue.lineTree;
    built.latency = wireLatencyTests(frm, *catalogue.lineTree, layers.icmp);
    wireLogin(frm);
    wireAccountDialogs(frm);
    AccountSession& account = frm.session().account;
    const ClientContext& context = frm.session().context;
    // The references point into the window's session, so the hook works on the account and context
    // as they are when it runs, not as they were at wiring.
    frm.hooks.makeSessionTokens = [&account, &context] {
        makeSessionTokens(account.tokens, serviceOf(context.env));
    };
    // The window is the parent and frees the holder, so the pointer to its values lasts as long as
    // the window.
    auto* preferences = new PreferencesHolder(&frm);
    built.preferences = &preferences->values;
    built.hostNetwork = wireHostNetwork(frm, built.preferences, layers.helper);
    built.connection = wireConnection(frm, *catalogue.lineTree, *built.latency, *built.hostNetwork,
                                      {layers.dialer, layers.hotkey, built.preferences});
    const AccountCheckHandlers checks = wireAccountChecks(frm, *built.connection);
    built.accountChecks = checks.checks;
    built.addressQuery = checks.addressQuery;
    wireSettings(frm, *built.hostNetwork, *built.connection, *built.preferences);
    wireControl(frm, *built.connection);
    makeAccessible(frm);
    return built;
}

const QStringList& hooksLeftToWindowDefaults() {
    static const QStringList names = {
        // Set by start-up or tests only: the window has its own default
        QStringLiteral("runLogin"), QStringLiteral("terminate")};
    return names;
}

}  // namespace vemo
