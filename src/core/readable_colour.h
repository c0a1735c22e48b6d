#pragma once
// Text colours that stay readable on whatever palette the desktop gives. The window's design
// fixes some colours (red warnings, a blue address, light row backgrounds); on a dark palette,
// or where the design colour is too faint for its background, the text keeps the design's hue
// but moves in lightness until it reads.

#include <QColor>
#include <optional>

class QPalette;
class QWidget;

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

// The colour of tint's hue and colourfulness nearest to background in lightness that still reads
// on it at kReadableContrast: the look of a text that is out of use, yet readable.
QColor fadedTextColour(const QColor& tint, const QColor& background);

// How a text with a colour of its own stands on its background.
enum class TextTone {
    Designed,  // the design colour, moved in lightness only as far as it must to read
    Faded,     // the design colour's hue and colourfulness, as close to the background as reads
};

// Gives widget's text (its WindowText) the colour wanted in tone, worked out against the window
// background of every colour group of the widget's palette, and again whenever that palette
// changes: the desktop switches to a dark palette, or a parent's palette changes.
void keepTextColour(QWidget* widget, const QColor& wanted, TextTone tone = TextTone::Designed);
// widget's text in the window text colour it inherits again; it follows no colour of its own.
void dropTextColour(QWidget* widget);
// The colour keepTextColour was last given for widget while it keeps it.
std::optional<QColor> keptTextColour(const QWidget* widget);

}  // namespace vemo
