#pragma once
// Builds the line tree and the catalogue on the main window's controls and sets their hooks.
// Afterwards lineTree's model is the LineTreeModel and lineTree holds the LineTreeView as a child.

namespace vemo {

class MainWindow;

void wireCatalogue(MainWindow& frm);

}  // namespace vemo
