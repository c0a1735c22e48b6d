#pragma once
// The application's style, with the Fusion style's group box frame drawn from that style's own
// frame image decoded as the PNG it is. Fusion loads the image by its file name, and Qt's image
// reader then loads every image format plugin (JPEG, GIF, ICO, and the libraries they link) to
// ask each whether it reads ".png" before it tries its built-in PNG reader: milliseconds of
// loading on the way to the first window, whose group box frame is the only image it shows.
// Any other style is left to draw its frames itself.

#include <QPixmap>
#include <QProxyStyle>

namespace vemo {

class GroupFrameStyle : public QProxyStyle {
  public:
    // Wraps base (owning it), or the style the application would use by default.
    explicit GroupFrameStyle(QStyle* base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

  private:
    const QPixmap& framePixmap() const;

    bool drawsFusionFrame_ = false;
    mutable QPixmap frame_;
};

}  // namespace vemo
