#pragma once
// Text colours that stay readable on whatever palette the desktop gives. The window's design
// fixes some colours (red warnings, a blue address, light row backgrounds); on a dark palette,
// or where the design colour is too faint for its background, the text keeps the design's hue
// but moves in lightness until it reads.

#include <QColor>

class QPalette;

namespace vemo {

// The contrast ratio of two colours as the accessibility guidelines define it: from 1 (the
// same luminance) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// The least a text colour needs against its background.
inline constexpr double kReadableContrast = 4.5;

// wanted itself when it reads on background at kReadableContrast or better; otherwise the
// colour of wanted's hue and saturation nearest to it in lightness that does (darker on a light
// background, lighter on a dark one), black or white at the extremes.
QColor readableTextColour(const QColor& wanted, const QColor& background);

// The same for a text drawn on a palette's window background.
QColor readableOnWindow(const QColor& wanted, const QPalette& palette);

// Whether the palette's window background is dark (its text is lighter than its background).
bool isDarkPalette(const QPalette& palette);

}  // namespace vemo
