#pragma once
// Where the status strip's labels draw their texts, to check that none runs under another.

#include <QFontMetrics>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QWidget>

#include "app/elided_label.h"

namespace vemo::test {

// Where a label draws its text: all of its room when it cuts the text short, else as far as the
// text goes from the side it is aligned to.
inline QRect drawnText(QLabel* label) {
    const QRect room = label->geometry();
    const auto* elided = qobject_cast<ElidedLabel*>(label);
    if (elided && elided->elided()) return room;
    const int advance = QFontMetrics(label->font()).horizontalAdvance(label->text());
    QRect text = room;
    if (label->alignment() & Qt::AlignRight)
        text.setLeft(room.right() - advance);
    else
        text.setWidth(advance);
    return text;
}

// The labels of strip that show a text.
inline QList<QLabel*> labelsWithText(QWidget* strip) {
    QList<QLabel*> labels;
    for (QLabel* label : strip->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->isVisible() && !label->text().isEmpty()) labels.append(label);
    return labels;
}

}  // namespace vemo::test
