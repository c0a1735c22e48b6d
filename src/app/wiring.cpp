#include "app/wiring.h"

#include "account/tokens.h"
#include "app/catalogue_wiring.h"
#include "app/hostnet_wiring.h"
#include "app/latency_wiring.h"
#include "app/login_wiring.h"
#include "app/main_window.h"

namespace vemo {

Subsystems wireSubsystems(MainWindow& frm, const HandlerLayers& layers) {
    Subsystems built;
    // The catalogue goes first: it installs the line tree's model that the latency tests use.
    const CatalogueHandlers catalogue = wireCatalogue(frm);
    built.catalogue = catalogue.catalogue;
    built.lineTree = catalogue.lineTree;
    built.latency = wireLatencyTests(frm, *catalogue.lineTree, layers.icmp);
    wireLogin(frm);
    frm.hooks.makesessiontokens = [] { makesessiontokens(); };
    built.hostNetwork = wireHostNetwork(frm);
    return built;
}

const QStringList& hooksNotYetBuilt() {
    static const QStringList names = {
        // The connection engine
        QStringLiteral("createRasComponents"), QStringLiteral("releaseRasComponents"),
        QStringLiteral("sizeRouteLists"), QStringLiteral("connectLine"),
        QStringLiteral("disconnectLine"), QStringLiteral("hangupvpn"),
        // The account dialogs and the settings
        QStringLiteral("showRegisterDialog"), QStringLiteral("showPasswordDialog"),
        QStringLiteral("showSettingsDialog"), QStringLiteral("createSettingsDialog"),
        QStringLiteral("releaseHotkey"),
        // Set by start-up or tests only: the window has its own default
        QStringLiteral("runLogin"), QStringLiteral("terminate")};
    return names;
}

}  // namespace vemo
