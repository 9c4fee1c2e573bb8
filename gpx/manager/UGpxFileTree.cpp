/*
 * Builds a two-level Qt item model over a list of GPX files: one top-level row per file and, under
 * it, one row per track and route, then one row for the waypoints and one for the geocaches when
 * the file has any. Each row stores its parent and its place among its siblings; Renumber keeps
 * those places equal to vector indices, and IndexOf relies on them to turn a row back into a
 * QModelIndex and to refuse rows no longer in the tree. Texts, icons and sort order come from
 * GpxRowText, GpxRowImageIndex and CompareRows, and TGpxSelection summarizes the rows a view has
 * fully selected.
 */
#include "gpx/manager/UGpxFileTree.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "platform/DateTime.h"

#include <QLocale>
#include <QSize>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// The result indexes FIcons; -1 for any other location means no icon and also the short row height
// in data.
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

// A single geocache with a name shows that name, followed by ": " and its other name when that is
// set; otherwise the localized format gets the count, so three caches fill it with "3" and a null
// list with "0".
QString geocachesText(const std::vector<std::unique_ptr<TWayPoint>>* Geocaches) {
    if (Geocaches && Geocaches->size() == 1) {
        const auto* cache = dynamic_cast<const TGeocacheWayPoint*>(Geocaches->front().get());
        if (cache && !cache->Name().isEmpty())
            return cache->GroundspeakName().isEmpty() ? cache->Name()
                                                      : cache->Name() + QLatin1String(": ") + cache->GroundspeakName();
    }
    return FormatText(LanguageText("Format_String_Geocaches"), {QString::number(Geocaches ? Geocaches->size() : 0)});
}

} // namespace

// A track wins over a route; route rows have only Route set, so they fall through to it.
TGeoPath* TGpxTreeRow::Path() const {
    if (Track)
        return Track;
    return Route;
}

QString GpxRowText(const TGpxTreeRow& Row, int Column) {
    switch (Row.Kind) {
    case TGpxTreeRow::rkFile: {
        const TGpxFile* file = Row.File;
        if (!file)
            return {};
        if (Column == 0) {
            const QString name = file->Name().trimmed();
            // The last path section is the file name, so "/data/a.gpx" with the name "Trip" shows
            // "a.gpx (Trip)", and with a blank name just "a.gpx".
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
        if (Column != 0 || !Row.Path())
            return {};
        // The path's name is followed by the localized word for track or route in parentheses.
        return Row.Path()->Name() + QLatin1String(" (") +
               LanguageText(Row.Kind == TGpxTreeRow::rkTrack ? "String_GpxFile_Track" : "String_GpxFile_Route") + u')';
    case TGpxTreeRow::rkWayPoints:
        if (Column != 0)
            return {};
        return FormatText(LanguageText("Format_String_Waypoints"),
                          {QString::number(Row.WayPoints ? Row.WayPoints->size() : 0)});
    case TGpxTreeRow::rkGeocaches:
        return Column == 0 ? geocachesText(Row.Geocaches) : QString();
    }
    return {};
}

int GpxRowImageIndex(const TGpxTreeRow& Row, int Column) {
    // Only file rows show a picture, and only in column 3.
    if (Row.Kind != TGpxTreeRow::rkFile || Column != 3 || !Row.File)
        return -1;
    return locationImage(Row.File->Location());
}

namespace {
// Children go in a fixed order: tracks, routes, then one waypoints row and one geocaches row if
// those lists are non-empty. Each child copies the file pointer and takes its index at insertion
// as Position; the file row's own Position is set by the caller.
std::unique_ptr<TGpxTreeRow> makeFileRow(TGpxFile* File) {
    auto row = std::make_unique<TGpxTreeRow>();
    row->File = File;
    const auto addChild = [&row](TGpxTreeRow::TKind Kind) {
        auto child = std::make_unique<TGpxTreeRow>();
        child->Kind = Kind;
        child->File = row->File;
        child->Parent = row.get();
        child->Position = static_cast<int>(row->Children.size());
        row->Children.push_back(std::move(child));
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

// Rows keep raw pointers to the files and their tracks, routes and lists, so those objects must
// stay alive while the rows exist.
void TGpxFileTreeModel::Rebuild(const TGpxFileList& Files) {
    beginResetModel();
    FRows.clear();
    for (const auto& file : Files)
        FRows.push_back(makeFileRow(file.get()));
    Renumber(0);
    endResetModel();
}

// Only rows from First onward shift, so after erasing at position p, renumbering from p is enough.
void TGpxFileTreeModel::Renumber(size_t First) {
    for (size_t i = First; i < FRows.size(); ++i)
        FRows[i]->Position = static_cast<int>(i);
}

TGpxTreeRow* TGpxFileTreeModel::AddFileRow(TGpxFile* File) {
    if (!File)
        return nullptr;
    const int position = static_cast<int>(FRows.size());
    beginInsertRows(QModelIndex(), position, position);
    FRows.push_back(makeFileRow(File));
    FRows.back()->Position = position;
    endInsertRows();
    return FRows.back().get();
}

void TGpxFileTreeModel::RemoveFileRow(const TGpxTreeRow* Row) {
    // Only top-level rows can be removed; a child row, or a row no longer in the tree, gets no
    // index here and the call does nothing.
    const QModelIndex index = Row && !Row->Parent ? IndexOf(Row) : QModelIndex();
    if (!index.isValid())
        return;
    const int position = index.row();
    beginRemoveRows(QModelIndex(), position, position);
    FRows.erase(FRows.begin() + position);
    Renumber(static_cast<size_t>(position));
    endRemoveRows();
}

TGpxTreeRow* TGpxFileTreeModel::RowOf(const QModelIndex& Index) const {
    // createIndex stores the row itself as the internal pointer, so the lookup needs no search.
    return Index.isValid() ? static_cast<TGpxTreeRow*>(Index.internalPointer()) : nullptr;
}

// The sibling list is the parent's children for a child row and FRows for a file row.
QModelIndex TGpxFileTreeModel::IndexOf(const TGpxTreeRow* Row, int Column) const {
    if (!Row)
        return {};
    const auto& siblings = Row->Parent ? Row->Parent->Children : FRows;
    const auto position = static_cast<size_t>(Row->Position);
    // A row no longer in the tree has no index.
    if (Row->Position < 0 || position >= siblings.size() || siblings[position].get() != Row)
        return {};
    return createIndex(Row->Position, Column, const_cast<TGpxTreeRow*>(Row));
}

// Each file row is followed directly by its children, so the result is in tree order.
std::vector<TGpxTreeRow*> TGpxFileTreeModel::AllRows() const {
    std::vector<TGpxTreeRow*> rows;
    for (const auto& row : FRows) {
        rows.push_back(row.get());
        for (const auto& child : row->Children)
            rows.push_back(child.get());
    }
    return rows;
}

std::vector<TGpxTreeRow*> TGpxFileTreeModel::RowsSelectedIn(const QItemSelection& Selection) const {
    // One bit per column; with ColumnCount 4 this is 15 (binary 1111).
    constexpr unsigned everyColumn = (1u << ColumnCount) - 1;
    // Per row the columns the ranges cover; a row may be covered by several ranges.
    std::unordered_map<TGpxTreeRow*, unsigned> columns;
    for (const QItemSelectionRange& range : Selection) {
        if (!range.isValid() || range.model() != this)
            continue;
        unsigned covered = 0;
        // The range is clamped to the model's columns, so out-of-range columns set no bits.
        for (int column = std::max(range.left(), 0); column <= std::min(range.right(), ColumnCount - 1); ++column)
            covered |= 1u << column;
        const QModelIndex parent = range.parent();
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (TGpxTreeRow* selected = RowOf(index(row, 0, parent)))
                columns[selected] |= covered;
    }
    std::vector<TGpxTreeRow*> rows;
    // Only rows whose every column is covered count; the map's order is unspecified, hence the
    // sort below.
    for (const auto& [row, covered] : columns)
        if (covered == everyColumn)
            rows.push_back(row);
    // Tree order: by the file row's place, the file row before its children.
    const auto key = [](const TGpxTreeRow* Row) {
        // A file row at place 2 keys as (2, 0), its first child as (2, 1) and its second as (2,
        // 2), so the file precedes its children and files stay in their current order.
        return Row->Parent ? std::pair(Row->Parent->Position, Row->Position + 1) : std::pair(Row->Position, 0);
    };
    std::sort(rows.begin(), rows.end(), [&key](const TGpxTreeRow* A, const TGpxTreeRow* B) { return key(A) < key(B); });
    return rows;
}

void TGpxFileTreeModel::SetHeaders(const QStringList& Headers) {
    FHeaders = Headers;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

// A row no longer in the tree is ignored; otherwise every column of the row is refreshed.
void TGpxFileTreeModel::RowChanged(const TGpxTreeRow* Row) {
    const QModelIndex first = IndexOf(Row, 0);
    if (first.isValid())
        emit dataChanged(first, first.siblingAtColumn(ColumnCount - 1));
}

// An invalid parent means the top level; the row object becomes the index's internal pointer.
QModelIndex TGpxFileTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const TGpxTreeRow* owner = RowOf(parent);
    const auto& rows = owner ? owner->Children : FRows;
    if (row < 0 || column < 0 || column >= ColumnCount || row >= static_cast<int>(rows.size()))
        return {};
    return createIndex(row, column, rows[static_cast<size_t>(row)].get());
}

QModelIndex TGpxFileTreeModel::parent(const QModelIndex& child) const {
    const TGpxTreeRow* row = RowOf(child);
    // A file row has no parent, so IndexOf returns an invalid index, which Qt reads as the root.
    return row ? IndexOf(row->Parent) : QModelIndex();
}

int TGpxFileTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 carries children, so rows under other columns count as none.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const TGpxTreeRow* row = RowOf(parent);
    return static_cast<int>(row ? row->Children.size() : FRows.size());
}

int TGpxFileTreeModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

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
        // The computed index is cached in the row, then looked up in FIcons; an index outside
        // FIcons shows no icon.
        const int image = row->Images[static_cast<size_t>(column)] = GpxRowImageIndex(*row, column);
        if (image >= 0 && image < static_cast<int>(FIcons.size()))
            return FIcons[static_cast<size_t>(image)];
        return {};
    }
    case Qt::SizeHintRole: {
        // File rows with a known location get the taller height; child rows and files elsewhere
        // get the other height.
        const bool tall = row->Kind == TGpxTreeRow::rkFile && row->File && locationImage(row->File->Location()) >= 0;
        return QSize(-1, tall ? FileRowHeight : OtherRowHeight);
    }
    case Qt::TextAlignmentRole:
        // Column 2 holds sizes, so it is right-aligned.
        return column == 2 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TGpxFileTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < FHeaders.size())
        return FHeaders[section];
    // Other orientations, roles and sections fall back to the base class.
    return QAbstractItemModel::headerData(section, orientation, role);
}

int TGpxFileTreeModel::CompareRows(const TGpxTreeRow& A, const TGpxTreeRow& B, int Column) {
    // Only file rows are compared; any other pair counts as equal.
    if (A.Kind != TGpxTreeRow::rkFile || B.Kind != TGpxTreeRow::rkFile || !A.File || !B.File)
        return 0;
    const auto sign = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    switch (Column) {
    case 0:
        return CompareForPeople(A.File->FilePath().section(u'/', -1), B.File->FilePath().section(u'/', -1));
    case 1:
        // Floor drops the time of day, so 45000.2 and 45000.7 compare equal and only whole days
        // order files.
        return sign(std::floor(A.File->Date()), std::floor(B.File->Date()));
    case 2:
        return sign(A.File->Size(), B.File->Size());
    default:
        // The higher picture index comes first in ascending order.
        return sign(GpxRowImageIndex(B, 3), GpxRowImageIndex(A, 3));
    }
}

// Only top-level file rows are reordered; children keep their order. Persistent indexes are
// resolved to rows before the sort and mapped back by row after Renumber, each keeping its column.
// The stable sort keeps equal rows in their previous order, in descending order too, since that
// uses result > 0 rather than reversing.
void TGpxFileTreeModel::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<TGpxTreeRow*> rows;
    for (const QModelIndex& index : before)
        rows.push_back(RowOf(index));
    std::stable_sort(FRows.begin(), FRows.end(), [column, order](const auto& a, const auto& b) {
        const int result = CompareRows(*a, *b, column);
        return order == Qt::AscendingOrder ? result < 0 : result > 0;
    });
    Renumber(0);
    QModelIndexList after;
    for (size_t i = 0; i < rows.size(); ++i)
        after << IndexOf(rows[i], before[static_cast<int>(i)].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Once a non-file row clears FAllFiles, later file rows add only to FLocations; with file on PC,
// track, file on flash, FLocations gets both places and FLeadingLocations only the PC.
TGpxSelection::TGpxSelection(std::vector<TGpxTreeRow*> Rows) : FRows(std::move(Rows)) {
    for (const TGpxTreeRow* row : FRows) {
        if (row->Kind != TGpxTreeRow::rkFile || !row->File) {
            FAllFiles = false;
            continue;
        }
        FLocations.include(row->File->Location());
        if (FAllFiles)
            FLeadingLocations.include(row->File->Location());
    }
}

bool TGpxSelection::AllFilesAt(TEnumSet<TAvailableOn> Locations) const {
    // An empty selection is never "all files"; with files on the PC and on a card and Locations
    // holding only the PC, the difference is non-empty and the answer is false.
    return !FRows.empty() && FAllFiles && (FLocations - Locations).empty();
}

bool TGpxSelection::FileAtBeforeOtherRows(TAvailableOn Target) const {
    // True when a file at Target appears before the first non-file row of the selection.
    return FLeadingLocations.contains(Target);
}

// Non-file rows are skipped and the files keep the selection's order.
std::vector<TGpxFile*> TGpxSelection::Files() const {
    std::vector<TGpxFile*> files;
    for (TGpxTreeRow* row : FRows)
        if (row->Kind == TGpxTreeRow::rkFile && row->File)
            files.push_back(row->File);
    return files;
}
