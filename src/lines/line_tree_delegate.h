#pragma once
// Paints the line tree's cells: the row colour from the model, the selection blended over it,
// horizontal grid lines and no focus rectangle.

#include <QStyledItemDelegate>

namespace vemo {

class LineTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int rowHeight = 20;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace vemo
