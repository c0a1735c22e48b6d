#include "lines/line_colours.h"

#include "core/readable_colour.h"
#include "lines/line_delay.h"
#include "platform/chinese/chinese.h"

namespace vemo {

namespace {

bool isTimeout(const QString& delay) {
    static const QString simplified = QStringLiteral("超时");
    static const QString traditional = platform::simpToTrad(simplified);
    return delay == simplified || delay == traditional;
}

}  // namespace

std::optional<QColor> latencyColour(const QString& delay) {
    if (isTimeout(delay)) return QColor(164, 162, 165);
    if (delay == QLatin1String("NA")) return std::nullopt;
    // "Unknown", "禁ping" and other words count as 0 ms.
    const int v = delayInteger(delay).value_or(0);
    if (v < 0) return std::nullopt;
    if (v <= 200) return QColor(170, 255, 155);
    if (v <= 250) return QColor(200, 255, 150);
    if (v <= 300) return QColor(225, 255, 140);
    return QColor(240, 255, 140);
}

QColor rowTextColour(const QColor& background, bool focused) {
    return readableTextColour(focused ? focusedTextColour() : QColor(Qt::black), background);
}

QColor selectedRowColour(const QColor& under) {
    const QColor over = selectionBlendColour();
    const double a = over.alphaF();
    // In the 8 bits per channel it is painted in: the text colour is chosen against this.
    const QColor blend =
        QColor::fromRgbF(static_cast<float>(over.redF() * a + under.redF() * (1 - a)),
                         static_cast<float>(over.greenF() * a + under.greenF() * (1 - a)),
                         static_cast<float>(over.blueF() * a + under.blueF() * (1 - a)));
    return QColor::fromRgb(blend.rgb());
}

QColor selectedTextColour(const QColor& text, const QColor& under) {
    return readableTextColour(text, selectedRowColour(under));
}

}  // namespace vemo
