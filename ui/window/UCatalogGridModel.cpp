/*
 * Turns catalogue items into grid rows and serves them to Qt views as a two-level tree, with a
 * proxy that filters and sorts them. Fill builds every row through MakeRow, which copies the
 * item's column texts, size and LocationMask. index, parent, rowCount and data then read those
 * rows; an index's internal pointer is its parent row, or null for a top-level row. Each row's
 * Position must equal its place in its store, since IndexOf turns it straight into a row number;
 * Fill and RemoveRow renumber to keep that. The proxy compares per-row caches the model makes
 * lazily: folded filter keys and people-order sort keys.
 */
#include "ui/window/UCatalogGridModel.h"

#include <QSet>
#include <QTextDocument>
#include <algorithm>

// Adds one value per true flag, so each place sets its own bit: an item on the device and the PC
// gives 16 + 4 = 20. The web bit 2 is left out when the update bit 32 is set, so an item online
// with an update gives 32, not 34.
int LocationMask(const TDOCatalogItem& Item) {
    int mask = 0;
    if (Item.OnLineUpdate)
        mask += 32;
    if (Item.OnDevice)
        mask += 16;
    if (Item.OnSDCard)
        mask += 8;
    if (Item.OnPC)
        mask += 4;
    if (Item.OnLine && !Item.OnLineUpdate)
        mask += 2;
    if (Item.OnDVD)
        mask += 1;
    return mask;
}

// Captions and hints start empty, one slot per column of the spec; SetCaption and SetHint fill
// them later.
TCatalogGridModel::TCatalogGridModel(const TGridLevelSpec& Spec, QObject* Parent)
    : QAbstractItemModel(Parent), FSpec(Spec), FCaptions(Spec.Columns.size()), FHints(Spec.Columns.size()) {}

// Returns the first column of that kind, or -1 when the level has none.
int TCatalogGridModel::ColumnOf(TGridColumnKind Kind) const {
    for (int i = 0; i < FSpec.Columns.size(); ++i)
        if (FSpec.Columns[i].Kind == Kind)
            return i;
    return -1;
}

// Builds one detached row; the caller sets Parent, Position and Components. Only text, shop and
// compatible columns get a text here, because data reads the identifier, size and location cells
// from the row's own fields.
std::unique_ptr<TGridRow> TCatalogGridModel::MakeRow(const TDOCatalogItem& Item) const {
    auto row = std::make_unique<TGridRow>();
    const int count = static_cast<int>(FSpec.Columns.size());
    row->Identifier = Item.Identifier;
    row->Texts.resize(count);
    row->Size = Item.Size;
    row->Mask = LocationMask(Item);
    for (int i = 0; i < count; ++i) {
        const TGridColumn& column = FSpec.Columns[i];
        switch (column.Kind) {
        case gckText:
            // Copies the item member that the column names through its pointer-to-member.
            row->Texts[i] = Item.*column.Field;
            break;
        case gckShop:
            // An item not in the shop leaves the text empty, which data shows as no link and
            // ShopURLRole as an empty address.
            if (Item.InShop)
                row->Texts[i] = Item.ShopURL;
            break;
        case gckCompatible:
            // The two captions are fetched once per Fill, before any row is made, so every row of
            // one fill shows the same language.
            row->Texts[i] = Item.IsCompatible ? FCompatibleYes : FCompatibleNo;
            break;
        default:
            break;
        }
    }
    return row;
}

QString TCatalogGridModel::FilterKey(TGridRow& Row, int Column) const {
    // Made at the first filter: most grids are filled and sorted far more often than filtered.
    if (Row.Keys.isEmpty()) {
        Row.Keys.resize(Row.Texts.size());
        // Folding a text that is already folded shares it: no copy for the common lower-case text.
        for (qsizetype i = 0; i < Row.Texts.size(); ++i)
            Row.Keys[i] = Row.Texts[i].toCaseFolded();
    }
    // value gives an empty key for a column past the row's texts, so a filter on such a column
    // rejects every row.
    return Row.Keys.value(Column);
}

// Resets each row's Position to its index in the store; IndexOf, RemoveRow and the proxy's
// tie-break all rely on that match.
void TCatalogGridModel::Renumber(std::vector<std::unique_ptr<TGridRow>>& Store) {
    for (size_t i = 0; i < Store.size(); ++i)
        Store[i]->Position = static_cast<int>(i);
}

void TCatalogGridModel::Fill(const QList<TDOCatalogItem>& Data) {
    beginResetModel();
    // Rows own their components, so clearing the top-level store frees every component too.
    FRows.clear();
    FCompatibleYes = LanguageText("String_CatalogItem_Compatible_Yes");
    FCompatibleNo = LanguageText("String_CatalogItem_Compatible_No");
    FRows.reserve(static_cast<size_t>(Data.size()));
    // The last top-level row made; a component attaches only to it.
    TGridRow* current = nullptr;
    for (const TDOCatalogItem& item : Data) {
        // Levels without components take every item as a row, while software levels treat an empty
        // ParentID as a software row. Items A, A1 (parent A), B, A2 (parent A) give A with A1,
        // then B; A2 is dropped because current is B by then.
        if (!FSpec.HasComponents || item.ParentID.isEmpty()) {
            FRows.push_back(MakeRow(item));
            current = FRows.back().get();
        } else if (current && item.ParentID == current->Identifier) {
            std::unique_ptr<TGridRow> component = MakeRow(item);
            component->Parent = current;
            current->Components.push_back(std::move(component));
        }
        // Any other component names no current software row and is dropped.
    }
    // Numbering runs once after all rows are built: the top level first, then each component
    // store.
    Renumber(FRows);
    for (auto& row : FRows)
        Renumber(row->Components);
    endResetModel();
}

TGridRow* TCatalogGridModel::RowAt(const QModelIndex& Index) const {
    // An index of another model, such as the proxy's, gives null.
    if (!Index.isValid() || Index.model() != this)
        return nullptr;
    // The internal pointer is the parent row: null selects the top-level store, otherwise that
    // row's components.
    const auto* parent = static_cast<const TGridRow*>(Index.internalPointer());
    const auto& store = parent ? parent->Components : FRows;
    if (Index.row() < 0 || Index.row() >= static_cast<int>(store.size()))
        return nullptr;
    return store[static_cast<size_t>(Index.row())].get();
}

QModelIndex TCatalogGridModel::IndexOf(const TGridRow* Row, int Column) const {
    if (!Row)
        return {};
    // Passes the row's parent as the internal pointer, as index does, so a top-level row gets
    // null.
    return createIndex(Row->Position, Column, Row->Parent);
}

void TCatalogGridModel::SetTicked(TGridRow* Row, bool Ticked) {
    if (!Row)
        return;
    Row->Ticked = Ticked;
    // GridColumnTick is the tick column on every level, so the changed cell needs no lookup.
    const QModelIndex cell = IndexOf(Row, GridColumnTick);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

void TCatalogGridModel::SetTicked(const QList<TGridRow*>& Rows, bool Ticked) {
    if (Rows.isEmpty())
        return;
    // All rows must share one store: the signal spans the lowest to the highest Position under the
    // first row's parent. Rows at positions 3, 7 and 5 signal one range of rows 3 to 7, untouched
    // rows 4 and 6 included.
    int first = Rows.front()->Position;
    int last = first;
    for (TGridRow* row : Rows) {
        row->Ticked = Ticked;
        first = std::min(first, row->Position);
        last = std::max(last, row->Position);
    }
    TGridRow* parent = Rows.front()->Parent;
    emit dataChanged(createIndex(first, GridColumnTick, parent), createIndex(last, GridColumnTick, parent),
                     {Qt::CheckStateRole});
}

void TCatalogGridModel::SetMask(TGridRow* Row, int Mask) {
    if (!Row)
        return;
    Row->Mask = Mask;
    const int column = ColumnOf(gckLocation);
    const QModelIndex cell = IndexOf(Row, column);
    emit dataChanged(cell, cell);
}

void TCatalogGridModel::RemoveRow(TGridRow* Row) {
    if (!Row)
        return;
    // A component is erased from its parent's components, a top-level row from FRows; in both
    // cases its Position is its index there.
    auto& store = Row->Parent ? Row->Parent->Components : FRows;
    const int position = Row->Position;
    // IndexOf gives an invalid index for a null parent, which is the root that beginRemoveRows
    // expects for a top-level row.
    beginRemoveRows(IndexOf(Row->Parent, 0), position, position);
    store.erase(store.begin() + position);
    // The rows after the erased one move down by one, so they are renumbered before endRemoveRows
    // lets views read again.
    Renumber(store);
    endRemoveRows();
}

const TPeopleSortKey& TCatalogGridModel::SortKey(TGridRow& Row, int Column) const {
    // Keys made in another language would keep that language's order.
    if (const uint64_t generation = PeopleOrderGeneration(); generation != FSortKeyGeneration) {
        // A new generation clears the keys of every row and component at once, not only of the row
        // asked for, so no row keeps keys from the old language.
        FSortKeyGeneration = generation;
        for (const auto& row : FRows) {
            row->SortKeys.clear();
            for (const auto& component : row->Components)
                component->SortKeys.clear();
        }
    }
    // Linear search, because a row holds one key for each column it has been sorted by.
    for (const auto& [column, key] : Row.SortKeys)
        if (column == Column)
            return key;
    // A missing key is made from the column's text (empty past the row's texts) and kept for later
    // sorts.
    return Row.SortKeys.emplace_back(Column, TPeopleSortKey(Row.Texts.value(Column))).second;
}

void TCatalogGridModel::SetCaption(int Column, const QString& Caption) {
    // Out-of-range columns are ignored; a change repaints just that header section.
    if (Column < 0 || Column >= FCaptions.size())
        return;
    FCaptions[Column] = Caption;
    emit headerDataChanged(Qt::Horizontal, Column, Column);
}

void TCatalogGridModel::SetHint(int Column, const QString& Hint) {
    if (Column < 0 || Column >= FHints.size())
        return;
    // No header signal is sent here, because headerData reads the hint only when the tooltip is
    // asked for.
    FHints[Column] = Hint;
}

QModelIndex TCatalogGridModel::index(int Row, int Column, const QModelIndex& Parent) const {
    // Only two levels exist: a valid parent must be a top-level row.
    if (Column < 0 || Column >= columnCount() || Row < 0)
        return {};
    TGridRow* parent = RowAt(Parent);
    // A parent index that resolves to no row, or to a component, gives no child, because
    // components have no children of their own.
    if (Parent.isValid() && (!parent || parent->Parent))
        return {};
    const auto& store = parent ? parent->Components : FRows;
    if (Row >= static_cast<int>(store.size()))
        return {};
    return createIndex(Row, Column, parent);
}

QModelIndex TCatalogGridModel::parent(const QModelIndex& Child) const {
    // A top-level row's index carries a null pointer and so has no parent; a component's pointer
    // is its parent row, which becomes that row's column-0 index.
    if (!Child.isValid() || !Child.internalPointer())
        return {};
    return IndexOf(static_cast<const TGridRow*>(Child.internalPointer()), 0);
}

int TCatalogGridModel::rowCount(const QModelIndex& Parent) const {
    if (!Parent.isValid())
        return static_cast<int>(FRows.size());
    // Only column 0 of a top-level row has children; a non-null pointer shows that the parent
    // index is itself a component.
    if (Parent.column() != 0 || Parent.internalPointer())
        return 0;
    const TGridRow* row = RowAt(Parent);
    return row ? static_cast<int>(row->Components.size()) : 0;
}

int TCatalogGridModel::columnCount(const QModelIndex& /*Parent*/) const {
    return static_cast<int>(FSpec.Columns.size());
}

QVariant TCatalogGridModel::data(const QModelIndex& Index, int Role) const {
    TGridRow* row = RowAt(Index);
    if (!row)
        return {};
    const int column = Index.column();
    const TGridColumnKind kind = FSpec.Columns[column].Kind;
    switch (Role) {
    case Qt::DisplayRole:
        switch (kind) {
        case gckIdentifier:
            return row->Identifier;
        case gckSize:
            // A size of zero or less shows an empty cell rather than a formatted zero; other sizes
            // show two decimals.
            return row->Size > 0 ? FormatByteSizeDecimals(row->Size, 2) : QString();
        case gckShop:
            // The shop cell shows a fixed language caption, not the address; the address itself
            // goes out through ShopURLRole.
            return row->Texts[column].isEmpty() ? QString() : LanguageText("String_Purchase_Link");
        case gckText:
        case gckCompatible:
            return row->Texts[column];
        default:
            return {};
        }
    case Qt::CheckStateRole:
        if (kind == gckTick)
            return row->Ticked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    // Size and location sort by number; every other column returns its folded filter key.
    case SortRole:
        if (kind == gckSize)
            return row->Size;
        if (kind == gckLocation)
            return row->Mask;
        return FilterKey(*row, column);
    case ShopURLRole:
        return kind == gckShop ? row->Texts[column] : QString();
    // The mask is given for every column, so the delegate can read it from the location cell.
    case MaskRole:
        return row->Mask;
    default:
        return {};
    }
}

QVariant TCatalogGridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= columnCount())
        return {};
    if (Role == Qt::DisplayRole)
        return FSpec.Columns[Section].Kind == gckTick ? QString() : FCaptions[Section];
    // Hints are language texts; shown as plain text whatever they look like.
    if (Role == Qt::ToolTipRole && !FHints[Section].isEmpty())
        return Qt::convertFromPlainText(FHints[Section]);
    return {};
}

Qt::ItemFlags TCatalogGridModel::flags(const QModelIndex& Index) const {
    // Ticks change only through the grid's own click and key rules, never the delegate's.
    return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

TCatalogGridProxy::TCatalogGridProxy(TCatalogGridModel* Model, QObject* Parent)
    : QSortFilterProxyModel(Parent), FModel(Model) {
    setSourceModel(Model);
}

void TCatalogGridProxy::SetColumnFilter(int Column, const QString& Value) {
    // FFilters keeps the text as typed for ColumnFilter, and FFilterKeys keeps its folded form,
    // which filterAcceptsRow compares.
    if (Value.isEmpty()) {
        FFilters.remove(Column);
        FFilterKeys.remove(Column);
    } else {
        FFilters.insert(Column, Value);
        FFilterKeys.insert(Column, Value.toCaseFolded());
    }
    // invalidateFilter runs filterAcceptsRow again on every row; FilterChanged follows so
    // listeners see the new filter set.
    invalidateFilter();
    emit FilterChanged();
}

void TCatalogGridProxy::ClearFilters() {
    // When no filter is set, nothing is filtered again and FilterChanged is not sent.
    if (FFilters.isEmpty())
        return;
    FFilters.clear();
    FFilterKeys.clear();
    invalidateFilter();
    emit FilterChanged();
}

QStringList TCatalogGridProxy::DistinctValues(int Column) const {
    QStringList values;
    if (Column < 0 || Column >= FModel->columnCount())
        return values;
    // Values are distinct by folded key, so "Europe" and "EUROPE" give one entry, spelled as the
    // first row has it. Only top-level rows are read, so components never feed a filter list.
    QSet<QString> seen;
    for (const auto& row : FModel->Rows()) {
        const QString key = FModel->FilterKey(*row, Column);
        if (!seen.contains(key)) {
            seen.insert(key);
            values << row->Texts[Column];
        }
    }
    std::sort(values.begin(), values.end(),
              [](const QString& A, const QString& B) { return CompareForPeople(A, B) < 0; });
    return values;
}

bool TCatalogGridProxy::filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const {
    // Component rows always pass, so a filter shows or hides a software row together with all its
    // components.
    if (SourceParent.isValid())
        return true;
    if (FFilterKeys.isEmpty())
        return true;
    const auto& rows = FModel->Rows();
    if (SourceRow < 0 || SourceRow >= static_cast<int>(rows.size()))
        return false;
    TGridRow& row = *rows[static_cast<size_t>(SourceRow)];
    // Every filter must match, and a match is equality of folded text, not a substring: a filter
    // of "europe" accepts "Europe" but not "Western Europe".
    for (auto it = FFilterKeys.cbegin(); it != FFilterKeys.cend(); ++it)
        if (FModel->FilterKey(row, it.key()) != it.value())
            return false;
    return true;
}

bool TCatalogGridProxy::lessThan(const QModelIndex& Left, const QModelIndex& Right) const {
    // Left and Right are source indexes here, so RowAt resolves them.
    TGridRow* left = FModel->RowAt(Left);
    TGridRow* right = FModel->RowAt(Right);
    if (!left || !right)
        return false;
    // Descending sorts ask with the sides swapped; the designed key and record order stay ascending.
    // Ties end in record order: the proxy re-sorts its current order, not the records'.
    const bool descending = sortOrder() == Qt::DescendingOrder;
    // Under a descending sort Qt asks lessThan(B, A), and this lambda flips its test back. For
    // rows at positions 2 and 5, Qt asks with 5 as Left; the lambda gives 5 > 2, true, so the row
    // at 2 still comes first.
    auto ascending = [descending](int A, int B) { return descending ? A > B : A < B; };
    auto designedOrder = [&](bool ByLocation) {
        if (ByLocation && left->Mask != right->Mask)
            return ascending(left->Mask, right->Mask);
        return ascending(left->Position, right->Position);
    };
    // Components share their software row's columns: they follow the user's sorting column too, and
    // their designed key (location) decides its ties.
    const bool designedByLocation = left->Parent != nullptr || FModel->Spec().SortByLocation;
    const int column = sortColumn();
    // The identifier and tick columns, an unsorted -1, and any column past the model's never
    // decide the order; they fall straight to the designed order.
    if (column > GridColumnTick && column < FModel->columnCount()) {
        switch (FModel->Spec().Columns[column].Kind) {
        case gckSize:
            // Size and location compare plainly, so a descending sort reverses them; only ties go
            // on to the designed order.
            if (left->Size != right->Size)
                return left->Size < right->Size;
            break;
        case gckLocation:
            if (left->Mask != right->Mask)
                return left->Mask < right->Mask;
            break;
        default:
            // Keys made once per row, not a collation per comparison: a sort compares each row many times.
            if (const int order = FModel->SortKey(*left, column).Compare(FModel->SortKey(*right, column)); order != 0)
                return order < 0;
        }
    }
    // Every tie ends in a Position comparison, so two distinct rows of one store never compare
    // equal.
    return designedOrder(designedByLocation);
}
