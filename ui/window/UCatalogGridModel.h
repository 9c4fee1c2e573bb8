#pragma once
#include "foundation/UDataExchange.h"
#include "foundation/ULanguage.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

// The catalogue grid's data: one model per content kind, holding copies of the rows it shows (the
// presenter's lists stay its own), behind a proxy that filters and sorts.

enum TGridColumnKind { gckIdentifier, gckTick, gckText, gckSize, gckShop, gckLocation, gckCompatible };

struct TGridColumn {
    // The second half of the column's component name ("...ColumnName").
    const char* Name;
    // The language key of its header hint.
    const char* HintKey;
    TGridColumnKind Kind;
    // The text a gckText column shows.
    QString TDOCatalogItem::*Field;
};

struct TGridLevelSpec {
    // The view's component name, also the prefix of its column names.
    const char* ViewName;
    QVector<TGridColumn> Columns;
    // Maps and software components are designed to sort by their location column.
    bool SortByLocation;
    // Software rows hold their components as children.
    bool HasComponents;
};

// Column positions common to every level.
inline constexpr int GridColumnIdentifier = 0;
inline constexpr int GridColumnTick = 1;

// The location mask of an item: 32 update on the web, 16 device, 8 SD card, 4 PC, 2 web (only
// without an update), 1 disc.
[[nodiscard]] int LocationMask(const TDOCatalogItem& Item);
// The most marks a location mask draws: the device, the card, the PC, a disc and the web (the web's
// own mark and its update mark never both), one per bit.
inline constexpr int MaxLocationMarks = 5;

struct TGridRow {
    QString Identifier;
    // Per column: the text of text, version and compatible columns, the shop address.
    QVector<QString> Texts;
    // Per column: the case-folded text, the filter key of the text columns (sorting collates the
    // texts as the user-interface language orders them); made when first asked for (FilterKey).
    QVector<QString> Keys;
    // The people-order keys of the text columns sorted by, made at their first sort: (column, key).
    std::vector<std::pair<int, TPeopleSortKey>> SortKeys;
    qint64 Size = 0;
    int Mask = 0;
    bool Ticked = false;
    // Record order within its store.
    int Position = 0;
    TGridRow* Parent = nullptr;
    std::vector<std::unique_ptr<TGridRow>> Components;
};

class TCatalogGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum TRoles { SortRole = Qt::UserRole + 1, ShopURLRole, MaskRole };

    explicit TCatalogGridModel(const TGridLevelSpec& Spec, QObject* Parent = nullptr);

    [[nodiscard]] const TGridLevelSpec& Spec() const { return FSpec; }
    [[nodiscard]] int ColumnOf(TGridColumnKind Kind) const;

    // One model reset. Software levels take components after their software row (any other is
    // dropped); the other levels take every item as a row.
    void Fill(const QList<TDOCatalogItem>& Data);
    [[nodiscard]] const std::vector<std::unique_ptr<TGridRow>>& Rows() const { return FRows; }
    [[nodiscard]] TGridRow* RowAt(const QModelIndex& Index) const;
    [[nodiscard]] QModelIndex IndexOf(const TGridRow* Row, int Column) const;

    void SetTicked(TGridRow* Row, bool Ticked);
    // Sets the ticks of many rows of one store with one change signal.
    void SetTicked(const QList<TGridRow*>& Rows, bool Ticked);
    void SetMask(TGridRow* Row, int Mask);
    void RemoveRow(TGridRow* Row);

    // The row's case-folded text of a column, which filters compare.
    [[nodiscard]] QString FilterKey(TGridRow& Row, int Column) const;
    // The row's key of a text column in people's order (CompareForPeople): made on first use, and
    // again once the language changed.
    [[nodiscard]] const TPeopleSortKey& SortKey(TGridRow& Row, int Column) const;

    void SetCaption(int Column, const QString& Caption);
    void SetHint(int Column, const QString& Hint);

    QModelIndex index(int Row, int Column, const QModelIndex& Parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& Child) const override;
    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;

private:
    std::unique_ptr<TGridRow> MakeRow(const TDOCatalogItem& Item) const;
    void Renumber(std::vector<std::unique_ptr<TGridRow>>& Store);

    TGridLevelSpec FSpec;
    std::vector<std::unique_ptr<TGridRow>> FRows;
    QVector<QString> FCaptions;
    QVector<QString> FHints;
    QString FCompatibleYes;
    QString FCompatibleNo;
    // The language generation the rows' sort keys were made in.
    mutable uint64_t FSortKeyGeneration = 0;
};

// Filters act on top-level rows (a shown row's components pass); every sort is stable and ends
// with the level's designed key; components sort within their parent by the sorting column, then
// by location.
class TCatalogGridProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit TCatalogGridProxy(TCatalogGridModel* Model, QObject* Parent = nullptr);

    // An empty value clears the column's filter. Values compare ignoring case.
    void SetColumnFilter(int Column, const QString& Value);
    [[nodiscard]] QString ColumnFilter(int Column) const { return FFilters.value(Column); }
    void ClearFilters();
    // The column's distinct values (ignoring case, first spelling kept), sorted ignoring case.
    [[nodiscard]] QStringList DistinctValues(int Column) const;

signals:
    void FilterChanged();

protected:
    bool filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const override;
    bool lessThan(const QModelIndex& Left, const QModelIndex& Right) const override;

private:
    TCatalogGridModel* FModel;
    // Column -> the value as written; its key is folded.
    QHash<int, QString> FFilters;
    QHash<int, QString> FFilterKeys;
};
