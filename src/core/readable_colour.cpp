#include "core/readable_colour.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>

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

// How colourful a colour is in absolute terms (0 grey, 1 a pure hue): a pale tint keeps its
// chroma when it is made darker, where keeping its saturation would make it vivid.
double chroma(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return std::max({rgb.redF(), rgb.greenF(), rgb.blueF()}) -
           std::min({rgb.redF(), rgb.greenF(), rgb.blueF()});
}

QColor withLightnessAndChroma(const QColor& colour, double colourfulness, int lightness) {
    const double l = lightness / 255.0;
    const double room = 1 - std::abs(2 * l - 1);
    const double saturation = room > 0 ? std::min(1.0, colourfulness / room) : 0.0;
    const float hue = colour.toHsl().hslHueF();
    return QColor::fromHslF(std::max(hue, 0.0f), static_cast<float>(saturation),
                            static_cast<float>(l), colour.alphaF())
        .toRgb();
}

// Whether text reads on background, also in the 8 bits per channel it is painted in.
bool reads(const QColor& text, const QColor& background) {
    return contrastRatio(text, background) >= kReadableContrast &&
           contrastRatio(QColor::fromRgb(text.rgb()), background) >= kReadableContrast;
}

// Walks the lightness of the colours atLightness gives from start towards the side of
// background with room (darker on a light background, lighter on a dark one) to the first that
// reads; black or white at the end.
QColor firstReadableFrom(const std::function<QColor(int)>& atLightness, int start,
                         const QColor& background) {
    const bool darker = relativeLuminance(background) > 0.18;
    const int step = darker ? -1 : 1;
    for (int lightness = start; lightness >= 0 && lightness <= 255; lightness += step) {
        const QColor candidate = atLightness(lightness);
        if (reads(candidate, background)) return candidate;
    }
    return darker ? QColor(Qt::black) : QColor(Qt::white);
}

QColor toned(const QColor& wanted, TextTone tone, const QColor& background) {
    return tone == TextTone::Faded ? fadedTextColour(wanted, background)
                                   : readableTextColour(wanted, background);
}

const QString kKeeperName = QStringLiteral("vemo-text-colour-keeper");

constexpr QPalette::ColorGroup kColourGroups[] = {QPalette::Active, QPalette::Inactive,
                                                  QPalette::Disabled};

// Lives as a child of the widget whose text colour it keeps: the widget's palette inherits its
// window background from the parent and the desktop, so the text colour is worked out again
// whenever that palette changes.
class TextColourKeeper final : public QObject {
  public:
    TextColourKeeper(QWidget* widget, const QColor& wanted, TextTone tone)
        : QObject(widget), widget_(widget), wanted_(wanted), tone_(tone) {
        setObjectName(kKeeperName);
        widget->installEventFilter(this);
    }

    void keep(const QColor& wanted, TextTone tone) {
        // The traffic display keeps its labels red at every tick: the same colour again would
        // only send the label another palette change and a repaint.
        if (wanted == wanted_ && tone == tone_) return;
        wanted_ = wanted;
        tone_ = tone;
        apply();
    }
    QColor wanted() const { return wanted_; }

    void apply() {
        QPalette palette = widget_->palette();
        for (const QPalette::ColorGroup group : kColourGroups)
            palette.setColor(group, QPalette::WindowText,
                             toned(wanted_, tone_, palette.color(group, QPalette::Window)));
        // Setting the palette sends another change, which needs no answer.
        applying_ = true;
        widget_->setPalette(palette);
        applying_ = false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::PaletteChange && !applying_) apply();
        return false;
    }

  private:
    QWidget* widget_;
    QColor wanted_;
    TextTone tone_;
    bool applying_ = false;
};

TextColourKeeper* keeperOf(const QWidget* widget) {
    return dynamic_cast<TextColourKeeper*>(
        widget->findChild<QObject*>(kKeeperName, Qt::FindDirectChildrenOnly));
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableTextColour(const QColor& wanted, const QColor& background) {
    if (reads(wanted, background)) return wanted;
    return firstReadableFrom([&](int lightness) { return withLightness(wanted, lightness); },
                             wanted.toHsl().lightness(), background);
}

QColor readableOnWindow(const QColor& wanted, const QPalette& palette) {
    return readableTextColour(wanted, palette.color(QPalette::Window));
}

bool isDarkPalette(const QPalette& palette) {
    return relativeLuminance(palette.color(QPalette::WindowText)) >
           relativeLuminance(palette.color(QPalette::Window));
}

QColor fadedTextColour(const QColor& tint, const QColor& background) {
    const double colourfulness = chroma(tint);
    return firstReadableFrom(
        [&](int lightness) { return withLightnessAndChroma(tint, colourfulness, lightness); },
        background.toHsl().lightness(), background);
}

void keepTextColour(QWidget* widget, const QColor& wanted, TextTone tone) {
    if (!widget) return;
    if (TextColourKeeper* keeper = keeperOf(widget)) {
        keeper->keep(wanted, tone);
        return;
    }
    (new TextColourKeeper(widget, wanted, tone))->apply();
}

void dropTextColour(QWidget* widget) {
    if (!widget) return;
    delete keeperOf(widget);
    // The text roles leave the widget's own palette, so it takes them from its parent again.
    QPalette textRoles;
    for (const QPalette::ColorGroup group : kColourGroups)
        textRoles.setColor(group, QPalette::WindowText, QColor());
    QPalette palette = widget->palette();
    palette.setResolveMask(palette.resolveMask() & ~textRoles.resolveMask());
    widget->setPalette(palette);
}

std::optional<QColor> keptTextColour(const QWidget* widget) {
    const TextColourKeeper* keeper = widget ? keeperOf(widget) : nullptr;
    if (!keeper) return std::nullopt;
    return keeper->wanted();
}

}  // namespace vemo
