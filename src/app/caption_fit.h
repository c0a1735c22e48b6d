#pragma once
// Captions that fit the font they are drawn with. The window's places and sizes were designed
// for a narrower font than a Linux desktop uses; a control keeps its designed geometry where its
// text fits and grows only where it does not.

#include <QList>
#include <QObject>
#include <QRect>
#include <utility>

class QFrame;
class QLabel;
class QWidget;

namespace vemo {

// Grows control until its caption fits: wider (to the left when its text is right-aligned, so
// that its right edge stays) and taller. Controls without a caption are left as they are.
void fitCaption(QWidget* control);
// fitCaption for every captioned control inside root.
void fitCaptions(QWidget* root);

// Grows every combo box and line edit inside root placed without a layout whose text field is
// lower than its font draws: taller, keeping its top.
void fitTextFields(QWidget* root);

// Keeps the rows of controls inside parent apart once controls grew taller: a row (controls
// whose tops lie within a few pixels of each other) starts below the row above it, moving down
// as a whole. Returns the bottom of the lowest row.
int separateRows(QWidget* parent);

// Opens a strip `by` pixels wide at x inside parent, for a column that needs more room: controls
// that start at x or right of it move right, controls that reach over x grow. parent keeps its
// own size; the caller grows it.
void openStrip(QWidget* parent, int x, int by);

// The status strip: two rows of labels whose texts change all the time. Keeps every label as
// wide and tall as its text and both rows inside the strip's visible height, moving the second
// row up (and the first if need be) before the strip grows.
class StatusStripFit : public QObject {
  public:
    // visibleHeight: the part of the strip inside the client area. Call after the labels are
    // placed as designed.
    StatusStripFit(QFrame* strip, int visibleHeight);
    void refit();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void growStrip(int by);
    void keepRightTextsOnTheRightEdge();
    void keepOffNeighbours();

    QFrame* strip_;
    int visibleHeight_;
    int secondRowTop_ = 0;
    int designedWidth_ = 0;
    QList<std::pair<QLabel*, QRect>> designed_;
};

}  // namespace vemo
