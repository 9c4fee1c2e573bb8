#pragma once
#include <QStyledItemDelegate>

// Paints the GPX manager's tree cells: the sorted column's background, the progress bar of a file
// row whose track details load (inside its name cell) and grid lines; rows take the model's height.
class TGpxRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The column drawn in the sorted colour; -1 for none.
    int SortColumn = -1;

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

    // The filled part of a progress bar in a cell: the cell shrunk by 1 px on each side, as wide as
    // the percent of that; empty below one pixel.
    [[nodiscard]] static QRect ProgressRect(const QRect& Cell, int Percent);
};
