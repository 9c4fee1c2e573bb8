#pragma once
#include "gpx/manager/UGpxLoaders.h"
#include "gpx/model/UGpxFile.h"

#include "device/base/ULocations.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QItemSelection>
#include <array>
#include <memory>
#include <vector>

// One row of the GPX manager's tree: a file with its tracks, routes, waypoints and geocaches as
// child rows. The pointers point into the manager's list, so the rows are rebuilt on every listing.
struct TGpxTreeRow {
    enum TKind { rkFile = 0, rkTrack = 1, rkRoute = 2, rkWayPoints = 3, rkGeocaches = 4 };
    static constexpr int SlotCount = 5;

    TKind Kind = rkFile;
    TGpxFile* File = nullptr;
    TTrack* Track = nullptr;
    TRoute* Route = nullptr;
    const std::vector<std::unique_ptr<TWayPoint>>* WayPoints = nullptr;
    const std::vector<std::unique_ptr<TWayPoint>>* Geocaches = nullptr;
    // While the file's track details load.
    bool ProgressMark = false;
    int ProgressPercent = 0;
    // Per column the text last given and its image index (-1: none).
    std::array<QString, SlotCount> Texts;
    std::array<int, SlotCount> Images{-1, -1, -1, -1, -1};

    TGpxTreeRow* Parent = nullptr;
    std::vector<std::unique_ptr<TGpxTreeRow>> Children;
    // The row's place among its siblings (the file rows or its parent's children), kept by the
    // model through every insertion, removal and sort, so finding a row's index takes no search.
    int Position = 0;

    // The track or the route of the row, nullptr for the others.
    [[nodiscard]] TGeoPath* Path() const;
};

// The texts of a row's columns (column 0 name, 1 date, 2 size, 3 location) and its location
// picture index; computed on every request from the row's objects.
[[nodiscard]] QString GpxRowText(const TGpxTreeRow& Row, int Column);
[[nodiscard]] int GpxRowImageIndex(const TGpxTreeRow& Row, int Column);

// The tree's model. File rows sort among themselves; child rows keep their order.
class TGpxFileTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 4;
    // Row heights: files on the flash, the PC and the card, and every other row.
    static constexpr int FileRowHeight = 24;
    static constexpr int OtherRowHeight = 20;

    explicit TGpxFileTreeModel(QObject* Parent = nullptr);

    // Clears the tree and adds a file row per file, in list order.
    void Rebuild(const TGpxFileList& Files);
    void Clear();
    // Appends a file row (with its child rows) for a file of the manager's list; nullptr for nullptr.
    TGpxTreeRow* AddFileRow(TGpxFile* File);
    // Takes a file row out of the tree (its pointer is gone afterwards); nothing for another row.
    void RemoveFileRow(const TGpxTreeRow* Row);
    [[nodiscard]] TGpxTreeRow* RowOf(const QModelIndex& Index) const;
    [[nodiscard]] QModelIndex IndexOf(const TGpxTreeRow* Row, int Column = 0) const;
    [[nodiscard]] const std::vector<std::unique_ptr<TGpxTreeRow>>& FileRows() const { return FRows; }
    // Rows in tree order (each file row followed by its children).
    [[nodiscard]] std::vector<TGpxTreeRow*> AllRows() const;
    // The rows of the selection whose every column is selected, in tree order; linear in the
    // selected cells, whatever the size of the tree.
    [[nodiscard]] std::vector<TGpxTreeRow*> RowsSelectedIn(const QItemSelection& Selection) const;
    void SetHeaders(const QStringList& Headers);
    void SetLocationIcons(const std::vector<QIcon>& Icons) { FIcons = Icons; }
    // Repaints a row.
    void RowChanged(const TGpxTreeRow* Row);

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Whether A comes before B in ascending order of the column (file rows only; any other pair is
    // equal).
    [[nodiscard]] static int CompareRows(const TGpxTreeRow& A, const TGpxTreeRow& B, int Column);

private:
    // Gives the file rows from First on their positions again.
    void Renumber(size_t First);

    std::vector<std::unique_ptr<TGpxTreeRow>> FRows;
    QStringList FHeaders;
    std::vector<QIcon> FIcons;
};

// The rows selected at one moment, in tree order, with the answers the frame's commands and the
// presenter's allowed actions ask of them, worked out once when the snapshot is taken.
class TGpxSelection {
public:
    TGpxSelection() = default;
    explicit TGpxSelection(std::vector<TGpxTreeRow*> Rows);

    [[nodiscard]] const std::vector<TGpxTreeRow*>& Rows() const { return FRows; }
    // At least one row is selected, and every selected row is a file row whose file lies at one
    // of the locations.
    [[nodiscard]] bool AllFilesAt(TEnumSet<TAvailableOn> Locations) const;
    // A selected file lies at Target, looking only at the rows before the first selected row that
    // is no file row.
    [[nodiscard]] bool FileAtBeforeOtherRows(TAvailableOn Target) const;
    // The file of every selected file row, in tree order.
    [[nodiscard]] std::vector<TGpxFile*> Files() const;

private:
    std::vector<TGpxTreeRow*> FRows;
    bool FAllFiles = true;
    // Where the files of all selected file rows lie, and those before the first other row.
    TEnumSet<TAvailableOn> FLocations;
    TEnumSet<TAvailableOn> FLeadingLocations;
};
