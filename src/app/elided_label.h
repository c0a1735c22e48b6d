#pragma once
// A label of the status strip: a text wider than the label is drawn cut short with "…" instead
// of running under its neighbour, and the whole text is its tooltip. text() stays the whole text.

#include <QLabel>

namespace vemo {

class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
    // Whether the text is wider than the room the label draws it in.
    bool elided() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

}  // namespace vemo
