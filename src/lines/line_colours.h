#pragma once
// Row colours of the line tree, chosen by the line's latency, and the text colours that read on
// them whatever palette the desktop gives the tree.

#include <QColor>
#include <QString>
#include <optional>

#include "lines/line_latency.h"

namespace vemo {

// The brush of a row with latency; nothing when the row keeps the background it already has
// (not measured, a negative number).
std::optional<QColor> latencyColour(const LineLatency& latency);
// The same for a latency text (latencyFromText).
std::optional<QColor> latencyColour(const QString& delay);

inline QColor focusedRowColour() {
    return QColor(100, 200, 255);
}
inline QColor focusedTextColour() {
    return QColor(0, 0, 255);
}
inline QColor selectionBlendColour() {
    return QColor(55, 109, 125, 200);
}

// The text of a row drawn on its fixed colour background: the focused row's blue, else the dark
// text the row colours were chosen for, each moved in lightness only where it would not read.
QColor rowTextColour(const QColor& background, bool focused);

// The selection is a translucent layer: the row's own colour (under) shows through it.
QColor selectedRowColour(const QColor& under);
// The row's text (text) as drawn on the selection over under.
QColor selectedTextColour(const QColor& text, const QColor& under);

}  // namespace vemo
