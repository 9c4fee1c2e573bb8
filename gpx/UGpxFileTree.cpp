/*
 * Presents loaded GPX files as a two-level tree for Qt item views. Each file row owns child rows:
 * one per track, one per route, then one for its waypoints and one for its geocaches when those
 * lists are not empty. The model keeps the top rows in FRows, and each QModelIndex carries its row
 * object as internal pointer. Parent links let parent() and IndexOf find a row's place among its
 * siblings. Display texts and pictures are worked out anew by GpxRowText and GpxRowImageIndex on
 * every request. Rebuild, AddFileRow, RemoveFileRow and Clear wrap their changes in Qt's reset,
 * insert and remove notifications, and sorting moves persistent indexes along with the file rows.
 */
#include "gpx/UGpxFileTree.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "platform/DateTime.h"

#include <QLocale>
#include <QSize>
#include <algorithm>
#include <cmath>

namespace {

QString languageText(const char* Key) {
    return TLanguage::Instance()->GetStrRes(QLatin1String(Key));
}

// Maps where a file lives to a picture index in the icon list: aoPNDFlash gives 0, aoPC 1 and
// aoPCStorageCard 2. Any other location gives -1, which means no picture and the shorter row
// height in data().
int locationImage(TAvailableOn Location) {
    switch (Location) {
    case aoPNDFlash:
        return 0;
    case aoPC:
        return 1;
    case aoPCStorageCard:
        return 2;
    default:
        return -1;
    }
}

// A single named geocache is shown by its name, followed by ": " and its GroundspeakName when that
// is not empty. Otherwise (no list, several caches or an unnamed one) the count is filled into
// Format_String_Geocaches, for example "2" for two caches or "0" for a null list.
QString geocachesText(const std::vector<std::unique_ptr<TWayPoint>>* Geocaches) {
    if (Geocaches && Geocaches->size() == 1) {
        // The list holds TWayPoint pointers; an entry that is not a TGeocacheWayPoint falls
        // through to the count text.
        const auto* cache = dynamic_cast<const TGeocacheWayPoint*>(Geocaches->front().get());
        if (cache && !cache->Name().isEmpty())
            return cache->GroundspeakName().isEmpty() ? cache->Name()
                                                      : cache->Name() + QLatin1String(": ") + cache->GroundspeakName();
    }
    return FormatText(languageText("Format_String_Geocaches"), {QString::number(Geocaches ? Geocaches->size() : 0)});
}

} // namespace

// A track wins when both are set; rows of other kinds have neither, so the result is null.
TGeoPath* TGpxTreeRow::Path() const {
    if (Track)
        return Track;
    return Route;
}

// File rows fill column 0 with the name, 1 with the date and 2 with the size; child rows fill only
// column 0. Example: FilePath "/data/a.gpx" with Name " Trip " gives "a.gpx (Trip)", and an empty
// name gives just "a.gpx".
QString GpxRowText(const TGpxTreeRow& Row, int Column) {
    switch (Row.Kind) {
    case TGpxTreeRow::rkFile: {
        const TGpxFile* file = Row.File;
        if (!file)
            return {};
        if (Column == 0) {
            const QString name = file->Name().trimmed();
            const QString fileName = file->FilePath().section(u'/', -1);
            return name.isEmpty() ? fileName : fileName + QLatin1String(" (") + name + u')';
        }
        if (Column == 1)
            // Without a device a file's date stays 0, which means "unknown" rather than 30.12.1899.
            return file->Date() == 0
                       ? QString()
                       : QLocale().toString(DateTimeScale::toQDateTime(file->Date()).date(), QLocale::ShortFormat);
        if (Column == 2)
            return FormatByteSize(file->Size());
        return {};
    }
    case TGpxTreeRow::rkTrack:
    case TGpxTreeRow::rkRoute:
        // A track or route row whose pointer is null shows nothing.
        if (Column != 0 || !Row.Path())
            return {};
        return Row.Path()->Name() + QLatin1String(" (") +
               languageText(Row.Kind == TGpxTreeRow::rkTrack ? "String_GpxFile_Track" : "String_GpxFile_Route") + u')';
    case TGpxTreeRow::rkWayPoints:
        if (Column != 0)
            return {};
        return FormatText(languageText("Format_String_Waypoints"),
                          {QString::number(Row.WayPoints ? Row.WayPoints->size() : 0)});
    case TGpxTreeRow::rkGeocaches:
        return Column == 0 ? geocachesText(Row.Geocaches) : QString();
    }
    // Reached only for a Kind value outside the listed cases.
    return {};
}

// Only file rows have a picture, and only in column 3.
int GpxRowImageIndex(const TGpxTreeRow& Row, int Column) {
    if (Row.Kind != TGpxTreeRow::rkFile || Column != 3 || !Row.File)
        return -1;
    return locationImage(Row.File->Location());
}

namespace {
// Children are added in a fixed order: tracks, routes, waypoints, geocaches. Each child points at
// the same file and at its parent row. The waypoint and geocache children point straight at the
// file's own lists, so they are valid only while the file keeps those lists.
std::unique_ptr<TGpxTreeRow> makeFileRow(TGpxFile* File) {
    auto row = std::make_unique<TGpxTreeRow>();
    row->File = File;
    const auto addChild = [&row](TGpxTreeRow::TKind Kind) {
        auto child = std::make_unique<TGpxTreeRow>();
        child->Kind = Kind;
        child->File = row->File;
        child->Parent = row.get();
        row->Children.push_back(std::move(child));
        // Rows are held by unique_ptr, so this address stays valid when Children grows; later code
        // keeps such pointers as index internal pointers.
        return row->Children.back().get();
    };
    for (const auto& track : File->Tracks())
        addChild(TGpxTreeRow::rkTrack)->Track = track.get();
    for (const auto& route : File->Routes())
        addChild(TGpxTreeRow::rkRoute)->Route = route.get();
    if (!File->WayPoints().empty())
        addChild(TGpxTreeRow::rkWayPoints)->WayPoints = &File->WayPoints();
    if (!File->Geocaches().empty())
        addChild(TGpxTreeRow::rkGeocaches)->Geocaches = &File->Geocaches();
    return row;
}
} // namespace

TGpxFileTreeModel::TGpxFileTreeModel(QObject* Parent) : QAbstractItemModel(Parent) {}

void TGpxFileTreeModel::Clear() {
    beginResetModel();
    FRows.clear();
    endResetModel();
}

// Every existing row is destroyed, and one row is built per file in list order.
void TGpxFileTreeModel::Rebuild(const TGpxFileList& Files) {
    beginResetModel();
    FRows.clear();
    for (const auto& file : Files)
        FRows.push_back(makeFileRow(file.get()));
    endResetModel();
}

TGpxTreeRow* TGpxFileTreeModel::AddFileRow(TGpxFile* File) {
    if (!File)
        return nullptr;
    // The new row is appended, so its position equals the old row count.
    const int position = static_cast<int>(FRows.size());
    beginInsertRows(QModelIndex(), position, position);
    FRows.push_back(makeFileRow(File));
    endInsertRows();
    return FRows.back().get();
}

// Only top-level rows are searched; a child row or an unknown pointer leaves the model unchanged.
// Erasing destroys the row and all its children, so no pointer to them may be used afterwards.
void TGpxFileTreeModel::RemoveFileRow(const TGpxTreeRow* Row) {
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].get() == Row) {
            beginRemoveRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
            FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(i));
            endRemoveRows();
            return;
        }
}

TGpxTreeRow* TGpxFileTreeModel::RowOf(const QModelIndex& Index) const {
    return Index.isValid() ? static_cast<TGpxTreeRow*>(Index.internalPointer()) : nullptr;
}

// The position is found by a linear search among the row's siblings: the parent's Children, or
// FRows for a file row. A row found in neither gives an invalid index.
QModelIndex TGpxFileTreeModel::IndexOf(const TGpxTreeRow* Row, int Column) const {
    if (!Row)
        return {};
    const auto& siblings = Row->Parent ? Row->Parent->Children : FRows;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == Row)
            return createIndex(static_cast<int>(i), Column, const_cast<TGpxTreeRow*>(Row));
    return {};
}

// Lists each file row followed by its children; the tree has no deeper levels.
std::vector<TGpxTreeRow*> TGpxFileTreeModel::AllRows() const {
    std::vector<TGpxTreeRow*> rows;
    for (const auto& row : FRows) {
        rows.push_back(row.get());
        for (const auto& child : row->Children)
            rows.push_back(child.get());
    }
    return rows;
}

void TGpxFileTreeModel::SetHeaders(const QStringList& Headers) {
    FHeaders = Headers;
    // The signal always covers every column, even when fewer headers are given; headerData then
    // falls back to the base class for the missing ones.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

// Tells views that all columns of one row changed; a row that is not in the model sends nothing.
void TGpxFileTreeModel::RowChanged(const TGpxTreeRow* Row) {
    const QModelIndex first = IndexOf(Row, 0);
    if (first.isValid())
        emit dataChanged(first, first.siblingAtColumn(ColumnCount - 1));
}

// Rows come from the parent index's row, or from FRows at the top; any out-of-range row or column
// gives an invalid index.
QModelIndex TGpxFileTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const TGpxTreeRow* owner = RowOf(parent);
    const auto& rows = owner ? owner->Children : FRows;
    if (row < 0 || column < 0 || column >= ColumnCount || row >= static_cast<int>(rows.size()))
        return {};
    return createIndex(row, column, rows[static_cast<size_t>(row)].get());
}

// A file row has a null Parent, and IndexOf(nullptr) returns the invalid root index.
QModelIndex TGpxFileTreeModel::parent(const QModelIndex& child) const {
    const TGpxTreeRow* row = RowOf(child);
    return row ? IndexOf(row->Parent) : QModelIndex();
}

// Only column 0 has children, as Qt's tree views expect.
int TGpxFileTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const TGpxTreeRow* row = RowOf(parent);
    return static_cast<int>(row ? row->Children.size() : FRows.size());
}

int TGpxFileTreeModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

// Although the method is const, it writes into the row's Texts and Images slots on each request.
// The column is within range because index() never creates one beyond ColumnCount.
QVariant TGpxFileTreeModel::data(const QModelIndex& index, int role) const {
    TGpxTreeRow* row = RowOf(index);
    if (!row)
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The slot is cleared first and then filled, so a stale text never shows.
        row->Texts[static_cast<size_t>(column)] = GpxRowText(*row, column);
        return row->Texts[static_cast<size_t>(column)];
    case Qt::DecorationRole: {
        // The computed picture index is stored in the row before it is looked up in FIcons; an
        // index outside FIcons gives no decoration.
        const int image = row->Images[static_cast<size_t>(column)] = GpxRowImageIndex(*row, column);
        if (image >= 0 && image < static_cast<int>(FIcons.size()))
            return FIcons[static_cast<size_t>(image)];
        return {};
    }
    case Qt::SizeHintRole: {
        // A file row with a location picture gets FileRowHeight, and every other row
        // OtherRowHeight; the width of -1 leaves the width to the view.
        const bool tall = row->Kind == TGpxTreeRow::rkFile && row->File && locationImage(row->File->Location()) >= 0;
        return QSize(-1, tall ? FileRowHeight : OtherRowHeight);
    }
    case Qt::TextAlignmentRole:
        // Only the size column is right-aligned.
        return column == 2 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TGpxFileTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < FHeaders.size())
        return FHeaders[section];
    return QAbstractItemModel::headerData(section, orientation, role);
}

// Only file rows are compared; any other pair counts as equal, so the stable sort keeps those rows
// where they were. Dates compare by their whole part only, so two values that differ only in the
// fraction are equal.
int TGpxFileTreeModel::CompareRows(const TGpxTreeRow& A, const TGpxTreeRow& B, int Column) {
    if (A.Kind != TGpxTreeRow::rkFile || B.Kind != TGpxTreeRow::rkFile || !A.File || !B.File)
        return 0;
    const auto sign = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    switch (Column) {
    case 0:
        return CompareForPeople(A.File->FilePath().section(u'/', -1), B.File->FilePath().section(u'/', -1));
    case 1:
        return sign(std::floor(A.File->Date()), std::floor(B.File->Date()));
    case 2:
        return sign(A.File->Size(), B.File->Size());
    // Example in ascending order: a file on the PC (1) comes before one in flash (0), and a file
    // without a picture (-1) comes last.
    default:
        // The higher picture index comes first in ascending order.
        return sign(GpxRowImageIndex(B, 3), GpxRowImageIndex(A, 3));
    }
}

// Only top-level rows are reordered, and each carries its Children along. Each persistent index is
// resolved to its row before the sort, and IndexOf finds that row's new position afterwards,
// keeping the same column.
void TGpxFileTreeModel::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<TGpxTreeRow*> rows;
    for (const QModelIndex& index : before)
        rows.push_back(RowOf(index));
    std::stable_sort(FRows.begin(), FRows.end(), [column, order](const auto& a, const auto& b) {
        const int result = CompareRows(*a, *b, column);
        // Descending order uses result > 0 rather than reversing the list, so rows that compare
        // equal keep their relative order in both directions.
        return order == Qt::AscendingOrder ? result < 0 : result > 0;
    });
    QModelIndexList after;
    for (size_t i = 0; i < rows.size(); ++i)
        after << IndexOf(rows[i], before[static_cast<int>(i)].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
