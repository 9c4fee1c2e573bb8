/*
 * Table model and delegate for a list of removable drives. MakeDriveRow takes a one-time snapshot
 * of a drive's icon, name, capacities and identity as a TDriveRow, and the model serves these rows
 * flat, without children. Texts are served under DisplayRole, and the icon only under UserRole in
 * the icon column, where the delegate paints it over the standard cell at a fixed 32-pixel row
 * height. SetUpDriveGrid turns a QTreeView into a fixed-width, unsortable, single-row-selection
 * grid, and FitDriveNameColumn gives the name column whatever width the viewport leaves.
 */
#include "ui/dialogs/UDriveRows.h"
#include "device/drives/URemovableDrive.h"
#include "foundation/ULanguage.h"

#include <QHeaderView>
#include <QPainter>
#include <QTreeView>

namespace {

constexpr int RowHeight = 32;
// With a row of 32, a 30-pixel icon starting at top + 1 ends at top + 31.
constexpr int IconSize = RowHeight - 2; // drawn 1 pixel below the cell's top, so it ends above the next row

// A size column shows a known size as a byte-size text and an unknown one (-1) as nothing.
QString sizeText(int64_t Size) {
    return Size < 0 ? QString() : FormatByteSize(Size);
}

} // namespace

// The values are read once; later changes to the drive do not reach the row. Drive must not be
// null.
TDriveRow MakeDriveRow(TRemovableDrive* Drive, const QString& Identity) {
    return {Drive,
            Drive->GetDriveIconHandle(),
            Drive->GetName(),
            Drive->GetTotalCapacity(),
            Drive->GetAvailableCapacity(),
            Identity};
}

// A valid parent has no children, which keeps the model a flat list.
int TDriveRowsModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : int(FRows.size());
}

int TDriveRowsModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : dcCount;
}

QVariant TDriveRowsModel::data(const QModelIndex& Index, int Role) const {
    if (!Index.isValid() || Index.row() >= int(FRows.size()))
        return {};
    const TDriveRow& row = FRows[size_t(Index.row())];
    // The icon is served only under UserRole, so the standard painting draws no icon, and the
    // delegate paints it instead.
    if (Role == Qt::UserRole && Index.column() == dcIcon)
        return row.Icon;
    if (Role != Qt::DisplayRole)
        return {};
    switch (Index.column()) {
    case dcName:
        return row.Name;
    case dcSize:
        return sizeText(row.Total);
    case dcFree:
        return sizeText(row.Free);
    default:
        return QString(); // the icon column's text is empty
    }
}

QVariant TDriveRowsModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole && Section >= 0 && Section < dcCount)
        return FCaptions[Section];
    return {};
}

// Column must lie in 0 to dcCount - 1; it is used as an index without a check.
void TDriveRowsModel::SetCaption(int Column, const QString& Caption) {
    FCaptions[Column] = Caption;
    emit headerDataChanged(Qt::Horizontal, Column, Column);
}

// Resetting the model drops the view's selection and current row.
void TDriveRowsModel::SetRows(std::vector<TDriveRow> Rows) {
    beginResetModel();
    FRows = std::move(Rows);
    endResetModel();
}

QSize TDriveRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(RowHeight);
    return size;
}

void TDriveRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() != dcIcon)
        return;
    const QIcon icon = index.data(Qt::UserRole).value<QIcon>();
    // Drawn 4 pixels in from the cell's left edge, on top of the background and selection already
    // painted.
    if (!icon.isNull())
        icon.paint(painter, QRect(option.rect.left() + 4, option.rect.top() + 1, IconSize, IconSize));
}

void SetUpDriveGrid(QTreeView* Grid, TDriveRowsModel* Rows) {
    Grid->setModel(Rows);
    // The delegate is parented to the grid, which therefore deletes it.
    Grid->setItemDelegate(new TDriveRowDelegate(Grid));
    Grid->setRootIsDecorated(false);
    Grid->setItemsExpandable(false);
    Grid->setUniformRowHeights(true);
    Grid->setSortingEnabled(false);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setAllColumnsShowFocus(true);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QHeaderView* header = Grid->header();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    // Fixed sections leave the widths entirely to resizeSection here and to FitDriveNameColumn.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->resizeSection(dcIcon, DriveIconColumnWidth);
    header->resizeSection(dcSize, DriveSizeColumnWidth);
    header->resizeSection(dcFree, DriveFreeColumnWidth);
}

// Needs calling again whenever the viewport width changes, since fixed sections do not follow it.
void FitDriveNameColumn(QTreeView* Grid) {
    Grid->header()->resizeSection(dcName, Grid->viewport()->width() - DriveIconColumnWidth - DriveSizeColumnWidth -
                                              DriveFreeColumnWidth);
}
