#pragma once
#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QStyledItemDelegate>
#include <vector>

class QTreeView;
class TRemovableDrive;

// The rows of a drive grid (icon, name, total size, free space): plain values read from the drives
// when the rows were made, so nothing the grid shows is read from a drive object again (and no name
// is taken for markup). Shared by the drive-selection dialog and the backup wizards' card page.
enum TDriveColumn { dcIcon, dcName, dcSize, dcFree, dcCount };

struct TDriveRow {
    // The drive the row stands for; its owner decides how long it lives.
    TRemovableDrive* Drive = nullptr;
    QIcon Icon;
    QString Name;
    int64_t Total = -1;
    int64_t Free = -1;
    // Which medium the row shows, read when the row was made: the focus follows it across a
    // rebuild without touching a freed object.
    QString Identity;
};

// A row of Drive, its Identity given.
[[nodiscard]] TDriveRow MakeDriveRow(TRemovableDrive* Drive, const QString& Identity);

class TDriveRowsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

    void SetCaption(int Column, const QString& Caption);
    void SetRows(std::vector<TDriveRow> Rows);
    [[nodiscard]] const std::vector<TDriveRow>& Rows() const { return FRows; }

private:
    std::vector<TDriveRow> FRows;
    QString FCaptions[dcCount];
};

// Rows 32 pixels high; the icon column is drawn here: the cell's background and frame, then the
// icon 4 pixels from the cell's left edge and 1 pixel from its top.
class TDriveRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Fixed widths of the icon, size and free columns; the name column takes the rest.
inline constexpr int DriveIconColumnWidth = 40;
inline constexpr int DriveSizeColumnWidth = 120;
inline constexpr int DriveFreeColumnWidth = 120;

// Sets Grid up over Rows: one row per drive selected as a whole, no editing, sorting, expanding or
// column moves, fixed column widths.
void SetUpDriveGrid(QTreeView* Grid, TDriveRowsModel* Rows);
// The name column takes the viewport's width minus the other three.
void FitDriveNameColumn(QTreeView* Grid);
