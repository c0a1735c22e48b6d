/*
 * Maps a line's latency to a row background and picks text colours that read on it. The text
 * overload parses its string with latencyFromText and then uses the same thresholds. A selected
 * row's text is chosen against the opaque blend that selectedRowColour computes, so the painter
 * must pass the same under colour to both functions or the text may not suit the fill.
 */
#include "lines/line_colours.h"

#include "core/readable_colour.h"

namespace vemo {

std::optional<QColor> latencyColour(const LineLatency& latency) {
    switch (latency.state) {
        case LineLatency::State::NotMeasured:
            return std::nullopt;
        case LineLatency::State::TimedOut:
            return QColor(164, 162, 165);
        case LineLatency::State::NoAnswer:
            // A line that gave no answer has always been drawn as one of 0 ms.
            return latencyColour(LineLatency{LineLatency::State::Measured, 0});
        case LineLatency::State::Measured:
            break;
    }
    const int v = latency.delayMs;
    if (v < 0) return std::nullopt;
    // The upper bounds are inclusive and tested in ascending order: 200 ms gets this colour, 201
    // the next one and 301 the last.
    if (v <= 200) return QColor(170, 255, 155);
    if (v <= 250) return QColor(200, 255, 150);
    if (v <= 300) return QColor(225, 255, 140);
    return QColor(240, 255, 140);
}

std::optional<QColor> latencyColour(const QString& delay) {
    return latencyColour(latencyFromText(delay));
}

QColor rowTextColour(const QColor& background, bool focused) {
    return readableTextColour(focused ? focusedTextColour() : QColor(Qt::black), background);
}

QColor selectedRowColour(const QColor& under) {
    const QColor over = selectionBlendColour();
    // The alpha of 200 out of 255 is about 0.78, so red over a white row becomes 55 * 0.784 + 255
    // * 0.216, about 98.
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
