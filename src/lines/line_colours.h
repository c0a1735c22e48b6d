#pragma once
// Row colours of the line tree, chosen by the line's latency text.

#include <QColor>
#include <QString>
#include <optional>

namespace vemo {

// The brush of a row whose latency text is delay; nothing when the row keeps the background it
// already has ("NA", a negative number).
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

}  // namespace vemo
