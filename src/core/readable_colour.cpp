#include "core/readable_colour.h"

#include <QPalette>
#include <algorithm>
#include <cmath>

namespace vemo {

namespace {

double linearChannel(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF()) +
           0.0722 * linearChannel(rgb.blueF());
}

QColor withLightness(const QColor& colour, int lightness) {
    const QColor hsl = colour.toHsl();
    return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness, colour.alpha()).toRgb();
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableTextColour(const QColor& wanted, const QColor& background) {
    if (contrastRatio(wanted, background) >= kReadableContrast) return wanted;
    // Darker text on a light background, lighter on a dark one: the direction with room.
    const bool darker = relativeLuminance(background) > 0.18;
    const int start = wanted.toHsl().lightness();
    const int step = darker ? -1 : 1;
    for (int lightness = start; lightness >= 0 && lightness <= 255; lightness += step) {
        const QColor candidate = withLightness(wanted, lightness);
        if (contrastRatio(candidate, background) >= kReadableContrast) return candidate;
    }
    return darker ? QColor(Qt::black) : QColor(Qt::white);
}

QColor readableOnWindow(const QColor& wanted, const QPalette& palette) {
    return readableTextColour(wanted, palette.color(QPalette::Window));
}

bool isDarkPalette(const QPalette& palette) {
    return relativeLuminance(palette.color(QPalette::WindowText)) >
           relativeLuminance(palette.color(QPalette::Window));
}

}  // namespace vemo
