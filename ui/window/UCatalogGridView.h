#pragma once
#include <QHeaderView>
#include <QPixmap>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>

class TImageList;

// What a catalogue tree asks of the grid that owns it.
class ICatalogTreeHandler {
public:
    virtual ~ICatalogTreeHandler() = default;
    // A left click on a data cell (a proxy index).
    virtual void CellClicked(const QModelIndex& Index) = 0;
    // Space, or Shift+Up/Down before the move.
    virtual void ToggleFocusedKey() = 0;
    // A click inside the tick column's header glyph.
    virtual void GlyphClicked() = 0;
    // A click on a column's filter button; the list opens at Position (global).
    virtual void FilterButtonClicked(int Column, const QPoint& Position) = 0;
};

// Paints the location marks, sizes, shop links and the vertical grid lines, and shows a cell's
// whole text as a hint when it is cut.
class TCatalogGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TCatalogGridDelegate(const TImageList* LocationMarks, int RowHeight, int ShopColumn, int LocationColumn,
                         QObject* Parent = nullptr);

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    bool helpEvent(QHelpEvent* Event, QAbstractItemView* View, const QStyleOptionViewItem& Option,
                   const QModelIndex& Index) override;

    // The part of a shop cell its link text covers.
    [[nodiscard]] QRect LinkTextRect(const QStyleOptionViewItem& Option, const QModelIndex& Index) const;
    // Whether the cell's text does not fit its cell.
    [[nodiscard]] bool IsTextCut(const QStyleOptionViewItem& Option, const QModelIndex& Index) const;

private:
    // The room of the cell's text, with the text and the metrics it is measured with.
    [[nodiscard]] QRect TextArea(const QStyleOptionViewItem& Option, const QModelIndex& Index, QString& Text,
                                 QFontMetrics& Metrics) const;
    void PaintBackground(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const;

    QPixmap FMarks[6];
    int FRowHeight;
    int FShopColumn;
    int FLocationColumn;
};

// The header: captions with end ellipsis, a filter button on each filterable column, and the tick
// column showing only its glyph. Presses on the glyph and on the filter buttons are its own and
// never sort.
class TCatalogGridHeader : public QHeaderView {
    Q_OBJECT
public:
    TCatalogGridHeader(ICatalogTreeHandler* Handler, QWidget* Parent = nullptr);

    void SetFilterableColumns(const QSet<int>& Columns) { FFilterable = Columns; }
    void SetFilteredColumns(const QSet<int>& Columns);
    void SetGlyph(const QPixmap& Glyph);
    void SetFilterPictures(const QPixmap& Normal, const QPixmap& Active);
    [[nodiscard]] QRect GlyphRect() const;
    [[nodiscard]] QRect FilterButtonRect(int Column) const;
    // Always the designed 24 pixels.
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    [[nodiscard]] QRect FilterButtonRectIn(const QRect& Section) const;
    [[nodiscard]] QRect GlyphRectIn(const QRect& Section) const;

    ICatalogTreeHandler* FHandler;
    QSet<int> FFilterable;
    QSet<int> FFiltered;
    QPixmap FGlyph;
    QPixmap FFilter;
    QPixmap FFilterActive;
    // The release of a press the header kept to itself: it must not count as a section click.
    bool FSwallowRelease = false;
};

// One level of the catalogue grid. Ticks change by the grid's own rules only: a left click on a
// cell, Space and Shift+Up/Down; QTreeView's own Space and Shift extension never run.
class TCatalogTreeView : public QTreeView {
    Q_OBJECT
public:
    TCatalogTreeView(ICatalogTreeHandler* Handler, QWidget* Parent = nullptr);

    void SetShopColumn(int Column) { FShopColumn = Column; }
    // Automatic column widths: the visible columns but the tick column share the width by these
    // weights, none narrower than its minimum while there is room, so no horizontal scroll bar is
    // needed. Without room for every minimum the Kept columns still get theirs (what they show
    // cannot be shortened into an ellipsis) and the others share the rest by weight.
    void SetColumnWidths(const QVector<int>& Weights, const QVector<int>& Minimums, const QSet<int>& Kept = {});
    void FitColumns();
    [[nodiscard]] TCatalogGridHeader* GridHeader() const { return FHeader; }
    // Whether the point of the viewport lies on an expand button.
    [[nodiscard]] bool IsOnExpander(const QPoint& Position) const;

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void CellPress(QMouseEvent* Event);

    ICatalogTreeHandler* FHandler;
    TCatalogGridHeader* FHeader;
    int FShopColumn = -1;
    QVector<int> FWeights;
    QVector<int> FMinimums;
    QSet<int> FKept;
};
