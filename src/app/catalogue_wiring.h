#pragma once
// Builds the line tree and the catalogue on the main window's controls and sets their hooks.
// Afterwards the line tree widget's model is the LineTreeModel.

namespace vemo {

class Catalogue;
class LineTreeView;
class MainWindow;

struct CatalogueHandlers {
    Catalogue* catalogue = nullptr;
    LineTreeView* lineTree = nullptr;
};

CatalogueHandlers wireCatalogue(MainWindow& frm);

}  // namespace vemo
