/*
 * Decides at each paint and each tooltip request, from the current font, text and width, whether
 * the text fits, so nothing is kept that a resize or a new text would make stale.
 */
#include "app/elided_label.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace vemo {

bool ElidedLabel::elided() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    if (!elided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // QLabel::paintEvent, which also draws the frame, is skipped on this path.
    drawFrame(&painter);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    // The cut text starts where the whole one would, whatever the alignment.
    const Qt::Alignment drawn = (alignment() & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
    style()->drawItemText(&painter, room, static_cast<int>(drawn), palette(), isEnabled(), shown,
                          foregroundRole());
}

bool ElidedLabel::event(QEvent* event) {
    // A tooltip set on the label wins and takes QLabel's own path.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (elided())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

}  // namespace vemo
