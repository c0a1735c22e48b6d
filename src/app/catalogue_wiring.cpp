/*
 * Joins the line tree to the catalogue and routes their commands through the window's hooks and
 * buttons. The tree is built first because the catalogue takes it as an argument.
 */
#include "app/catalogue_wiring.h"

#include <QPushButton>

#include "app/client_session.h"
#include "app/main_window.h"
#include "lines/catalogue.h"
#include "lines/line_tree_model.h"
#include "lines/line_tree_view.h"

namespace vemo {

CatalogueHandlers wireCatalogue(MainWindow& frm) {
    const ClientContext& context = frm.session().context;
    auto* tree =
        new LineTreeView(context.ui,
                         {frm.lineTree, frm.lineCombo, frm.lineLabel, frm.lineSpeedTestAction,
                          frm.lineConnectAction, frm.copyLineNameAction},
                         new LineTreeModel);
    // Both commands resolve their target when used: an unset connectLine hook makes connecting a
    // no-op, and click() does nothing while the test button is disabled.
    tree->commands.connect = [&frm] {
        if (frm.hooks.connectLine) frm.hooks.connectLine();
    };
    // The single test belongs to the speed-test button; the menu asks it like a click.
    tree->commands.singleTest = [&frm] { frm.singleTestButton->click(); };
    auto* catalogue = new Catalogue(context, frm.session().account, frm.session().lines,
                                    {&frm, frm.areaCombo, frm.lineCombo, frm.lineNameEdit,
                                     frm.lineSearchButton, frm.refreshLinesAction},
                                    tree, &frm);
    // The result of loadAreas goes back to the hook's caller; the two hooks below return nothing.
    // All three capture the raw catalogue pointer, so it must outlive their use.
    frm.hooks.fillCatalogue = [catalogue] { return catalogue->loadAreas(); };
    frm.hooks.selectFirstArea = [catalogue] { catalogue->selectFirstArea(); };
    frm.hooks.openFirstNode = [catalogue] { catalogue->openFirstNode(); };
    return {catalogue, tree};
}

}  // namespace vemo
