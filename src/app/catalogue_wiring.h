#pragma once
// Builds the line tree and the catalogue on the main window's controls and sets their hooks.
// Afterwards vt1's model is the LineTreeModel and vt1 holds the LineTreeView as a child.

namespace vemo {

class Tfrmmain;

void wireCatalogue(Tfrmmain& frm);

}  // namespace vemo
