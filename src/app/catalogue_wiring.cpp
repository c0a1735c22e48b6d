#include "app/catalogue_wiring.h"

#include <QPushButton>

#include "app/main_window.h"
#include "lines/catalogue.h"
#include "lines/line_tree_model.h"
#include "lines/line_tree_view.h"

namespace vemo {

void wireCatalogue(Tfrmmain& frm) {
    auto* tree = new LineTreeView(
        {frm.vt1, frm.IPAddrTxt, frm.linelabel, frm.N17, frm.N18, frm.N19}, new LineTreeModel);
    tree->commands.connect = [&frm] {
        if (frm.hooks.btn_connClick) frm.hooks.btn_connClick();
    };
    // The single test belongs to the speed-test button; the menu asks it like a click.
    tree->commands.singletest = [&frm] { frm.cesu->click(); };
    auto* catalogue = new Catalogue(
        {&frm, frm.AreaTxt2, frm.IPAddrTxt, frm.linenametxt, frm.linenamesearch, frm.N14}, tree,
        &frm);
    frm.hooks.fillCatalogue = [catalogue] { return catalogue->loadareas(); };
    frm.hooks.selectFirstArea = [catalogue] { catalogue->selectfirstarea(); };
    frm.hooks.openFirstNode = [catalogue] { catalogue->openfirstnode(); };
}

}  // namespace vemo
