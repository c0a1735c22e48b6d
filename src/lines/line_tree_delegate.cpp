/*
 * Draws each cell by letting the style paint an altered copy of the option, then adds a line along
 * the bottom edge. For a selected row the blended colour is passed as an ordinary background and
 * the selected state removed, so the style does not lay its own highlight over it.
 */
#include "lines/line_tree_delegate.h"

#include <QApplication>
#include <QPainter>

#include "lines/line_colours.h"

namespace vemo {

void LineTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem cell(option);
    // This fills the copy from the model, so it must come before the changes below, which it would
    // otherwise overwrite.
    initStyleOption(&cell, index);
    cell.state &= ~QStyle::State_HasFocus;
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (cell.state & QStyle::State_Selected) {
        // The selection is a translucent layer: the row's latency colour shows through it, and
        // the row's text is made to read on what is drawn.
        const QVariant background = index.data(Qt::BackgroundRole);
        const QColor under = background.canConvert<QColor>() ? background.value<QColor>()
                                                             : option.palette.color(QPalette::Base);
        cell.backgroundBrush = selectedRowColour(under);
        cell.state &= ~QStyle::State_Selected;
        const QColor text = foreground.canConvert<QColor>()
                                ? foreground.value<QColor>()
                                : option.palette.color(QPalette::HighlightedText);
        // Once the selected state is cleared, the style takes the text colour from the Text role,
        // not from HighlightedText.
        cell.palette.setColor(QPalette::Text, selectedTextColour(text, under));
    }
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    // The view uses one painter for many cells; restoring it keeps the grid pen out of the next
    // one.
    painter->save();
    painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

QSize LineTreeDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(rowHeight);
    return size;
}

}  // namespace vemo
