/*
 * Paints the tree's cells in layers: the sorted column's background, then a file row's progress
 * bar in column 0, then the standard item (text, icon, selection) over both, then a light line
 * along the bottom and right edges. sizeHint takes the style's width and the model's height.
 */
#include "gpx/frame/UGpxTreeDelegate.h"
#include "gpx/manager/UGpxFileTree.h"
#include "platform/WinColor.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <cmath>

namespace {
constexpr uint32_t SortedColumnColour = 0xF7F7F7;
constexpr uint32_t ProgressFillColour = 0x8AE4FF;
constexpr uint32_t ProgressFrameColour = 0x808080;
} // namespace

QRect TGpxRowDelegate::ProgressRect(const QRect& Cell, int Percent) {
    const QRect inner = Cell.adjusted(1, 1, -1, -1);
    // Worked example: a 102 px cell leaves 100 px inside, so 37 percent gives 37 px. A percent of
    // 0, or a cell only 2 px wide, gives a width of 0 and an empty rectangle, so no bar is drawn.
    const int width = static_cast<int>(std::lround(Percent * inner.width() / 100.0));
    if (width < 1)
        return {};
    return QRect(inner.left(), inner.top(), width, inner.height());
}

void TGpxRowDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
    // The row is read from the index's internal pointer; a null pointer only skips the bar.
    const auto* row = static_cast<const TGpxTreeRow*>(Index.internalPointer());
    if (Index.column() == SortColumn)
        Painter->fillRect(Option.rect, WinColor(SortedColumnColour));
    if (row && row->Kind == TGpxTreeRow::rkFile && Index.column() == 0 && row->ProgressMark) {
        const QRect bar = ProgressRect(Option.rect, row->ProgressPercent);
        if (!bar.isEmpty()) {
            // Saving and restoring keeps the bar's pen, brush and antialiasing from reaching the
            // base class's painting.
            Painter->save();
            Painter->setRenderHint(QPainter::Antialiasing);
            Painter->setPen(WinColor(ProgressFrameColour));
            Painter->setBrush(WinColor(ProgressFillColour));
            // The half-pixel inset puts the 1 px frame on pixel centres, so the antialiased frame
            // stays sharp and inside the bar.
            Painter->drawRoundedRect(QRectF(bar).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
            Painter->restore();
        }
    }
    QStyledItemDelegate::paint(Painter, Option, Index);
    // Grid lines.
    Painter->save();
    Painter->setPen(QColor(225, 225, 225));
    Painter->drawLine(Option.rect.bottomLeft(), Option.rect.bottomRight());
    Painter->drawLine(Option.rect.topRight(), Option.rect.bottomRight());
    Painter->restore();
}

QSize TGpxRowDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
    // The model's size hint gives the height only; the width is the content's.
    QStyleOptionViewItem option = Option;
    initStyleOption(&option, Index);
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), option.widget);
    const QSize wanted = Index.data(Qt::SizeHintRole).toSize();
    // A height of 0 or less from the model, or no size hint at all, keeps the style's height.
    if (wanted.height() > 0)
        size.setHeight(wanted.height());
    return size;
}
