#pragma once
// Placing the controls of a window designed with fixed coordinates, and centring a window on its
// screen.

#include <QString>
#include <QWidget>

namespace vemo {

// Names widget (its objectName, the control name the captions and tests find it by) and puts it
// at its designed place.
template <typename W>
W* place(W* widget, const char* name, int x, int y, int w, int h) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// Moves window so that its frame is centred on the available area of its screen.
void centreOnScreen(QWidget* window);

}  // namespace vemo
