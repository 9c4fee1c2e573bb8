/*
 * Draws and handles the catalogue grid's cells, header and tree. The delegate paints the location
 * column as a row of marks taken from the mask (Qt::UserRole + 3, the model's MaskRole), the shop
 * column as an underlined link as wide as its text, and the tick column as a centred check box,
 * then a grey line at each cell's right edge. Its LinkTextRect also tells the tree when the
 * pointer is over a link. The header draws a glyph in the tick column and filter buttons on the
 * columns in FFilterable, and sends clicks on them to the ICatalogTreeHandler instead of sorting.
 * The tree passes cell clicks and tick keys to the same handler, and FitColumns shares the
 * viewport's width among weighted columns.
 */
#include "ui/window/UCatalogGridView.h"

#include "ui/window/UMainWindowParts.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTextDocument>
#include <QToolTip>

namespace {

// Location bits from the highest, with the mark each one draws.
constexpr struct {
    // Bit is the mask value tested; Mark is the index into FMarks of the picture drawn for it.
    int Bit;
    int Mark;
} LocationBits[] = {{32, 5}, {16, 0}, {8, 1}, {4, 2}, {2, 4}, {1, 3}};

const QColor GridLineColour(0xD8, 0xD8, 0xD8);
// The accent red ($0500DF) the window's links use.
const QColor LinkColour(0xDF, 0x00, 0x05);
// Used both as the header's fixed height and as the height of its size hint.
constexpr int HeaderHeight = 24;
// The room kept at a section's right for the filter button; the caption loses the same width.
constexpr int FilterButtonWidth = 16;

// Falls back to the application style when the option carries no widget.
QStyle* styleOf(const QStyleOptionViewItem& Option) {
    return Option.widget ? Option.widget->style() : QApplication::style();
}

} // namespace

// Copies pictures 0 to 5, which covers every Mark that LocationBits names; a null image list
// leaves every mark an empty pixmap.
TCatalogGridDelegate::TCatalogGridDelegate(const TImageList* LocationMarks, int RowHeight, int ShopColumn,
                                           int LocationColumn, QObject* Parent)
    : QStyledItemDelegate(Parent), FRowHeight(RowHeight), FShopColumn(ShopColumn), FLocationColumn(LocationColumn) {
    if (LocationMarks)
        for (int i = 0; i < 6; ++i)
            FMarks[i] = LocationMarks->Picture(i);
}

// Draws the cell's selection and background through the style with text, check box and decoration
// removed, so each custom branch of paint draws its own content on top.
void TCatalogGridDelegate::PaintBackground(QPainter* Painter, const QStyleOptionViewItem& Option,
                                           const QModelIndex& Index) const {
    QStyleOptionViewItem opt(Option);
    initStyleOption(&opt, Index);
    opt.text.clear();
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    styleOf(opt)->drawControl(QStyle::CE_ItemViewItem, &opt, Painter, opt.widget);
}

void TCatalogGridDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                 const QModelIndex& Index) const {
    const int column = Index.column();
    const QVariant check = Index.data(Qt::CheckStateRole);
    if (column == FLocationColumn) {
        PaintBackground(Painter, Option, Index);
        int remaining = Index.data(Qt::UserRole + 3).toInt();
        QPoint at(Option.rect.left() + 2, Option.rect.top() + 1);
        Painter->save();
        // The clip keeps marks that do not fit from spilling into the next cell.
        Painter->setClipRect(Option.rect);
        // The bits run from the highest down, so for a mask made by LocationMask, subtracting each
        // bit that fits draws exactly the set bits. Mask 20 skips 32, draws mark 0 for 16 and
        // leaves 4, skips 8, then draws mark 2 for 4.
        for (const auto& bit : LocationBits) {
            if (remaining < bit.Bit)
                continue;
            const QPixmap& mark = FMarks[bit.Mark];
            Painter->drawPixmap(at, mark);
            // Marks go left to right, each placed two pixels after the previous mark's width.
            at.rx() += mark.width() + 2;
            remaining -= bit.Bit;
        }
        Painter->restore();
    } else if (column == FShopColumn) {
        PaintBackground(Painter, Option, Index);
        // The link is drawn only inside its text rectangle, the same one that hover tests, so an
        // empty shop cell draws nothing but its background.
        const QRect link = LinkTextRect(Option, Index);
        if (!link.isEmpty()) {
            Painter->save();
            QFont font = Option.font;
            font.setUnderline(true);
            Painter->setFont(font);
            // On a selected row of the active window the link takes the highlighted text colour so
            // it stays readable; otherwise it takes the link colour.
            Painter->setPen((Option.state & QStyle::State_Selected) && (Option.state & QStyle::State_Active)
                                ? Option.palette.color(QPalette::HighlightedText)
                                : LinkColour);
            const QString text = QFontMetrics(font).elidedText(Index.data().toString(), Qt::ElideRight, link.width());
            Painter->drawText(link, Qt::AlignLeft | Qt::AlignVCenter, text);
            Painter->restore();
        }
    } else if (check.isValid()) {
        // The tick column: the check box alone, centred.
        PaintBackground(Painter, Option, Index);
        // The model answers Qt::CheckStateRole only on the tick column, so a valid check value
        // selects this branch. The box keeps only the indicator feature, and its On/Off state is
        // replaced from the value.
        QStyleOptionViewItem box(Option);
        box.features = QStyleOptionViewItem::HasCheckIndicator;
        const int size = styleOf(Option)->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, Option.widget);
        // The indicator's width serves as both sides of a square at the cell's centre.
        box.rect = QRect(Option.rect.center().x() - size / 2, Option.rect.center().y() - size / 2, size, size);
        box.state = (box.state & ~(QStyle::State_On | QStyle::State_Off)) |
                    (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        styleOf(Option)->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, Painter, Option.widget);
    } else {
        QStyledItemDelegate::paint(Painter, Option, Index);
    }
    // Runs after every branch: each cell draws its own right edge, and together these form the
    // vertical grid lines.
    Painter->save();
    Painter->setPen(GridLineColour);
    Painter->drawLine(Option.rect.topRight(), Option.rect.bottomRight());
    Painter->restore();
}

QSize TCatalogGridDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
    // Every row has the fixed height given at construction; only the width comes from the base.
    return {QStyledItemDelegate::sizeHint(Option, Index).width(), FRowHeight};
}

// Returns the style's text rectangle narrowed on each side by the focus-frame margin plus one
// pixel. It hands back the display text and its font metrics through the out parameters, so the
// link and cut tests measure what paint lays out.
QRect TCatalogGridDelegate::TextArea(const QStyleOptionViewItem& Option, const QModelIndex& Index, QString& Text,
                                     QFontMetrics& Metrics) const {
    QStyleOptionViewItem opt(Option);
    initStyleOption(&opt, Index);
    Text = opt.text;
    Metrics = QFontMetrics(opt.font);
    QStyle* style = styleOf(opt);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    return style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(margin, 0, -margin, 0);
}

QRect TCatalogGridDelegate::LinkTextRect(const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
    if (Index.column() != FShopColumn)
        return {};
    QString text;
    QFontMetrics metrics(Option.font);
    const QRect area = TextArea(Option, Index, text, metrics);
    if (text.isEmpty())
        return {};
    // The rectangle is as wide as the text, capped at the area: a 60-pixel caption in a 100-pixel
    // area gives a 60-pixel rectangle, so the empty rest of the cell is not a link.
    return {area.left(), area.top(), std::min(metrics.horizontalAdvance(text), area.width()), area.height()};
}

bool TCatalogGridDelegate::IsTextCut(const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
    QString text;
    QFontMetrics metrics(Option.font);
    const QRect area = TextArea(Option, Index, text, metrics);
    // A text counts as cut when the full text is wider than the area it is drawn in, which is when
    // the cell ends in an ellipsis.
    return !text.isEmpty() && metrics.horizontalAdvance(text) > area.width();
}

bool TCatalogGridDelegate::helpEvent(QHelpEvent* Event, QAbstractItemView* View, const QStyleOptionViewItem& Option,
                                     const QModelIndex& Index) {
    if (!Event || Event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(Event, View, Option, Index);
    // Location cells hold marks, not text, and a text that fits needs no hint. In both cases any
    // hint already showing is hidden and the event is left unhandled.
    if (Index.column() == FLocationColumn || !IsTextCut(Option, Index)) {
        QToolTip::hideText();
        return false;
    }
    // Catalogue texts are outside data: a hint never renders them as rich text.
    QToolTip::showText(Event->globalPos(), Qt::convertFromPlainText(Index.data().toString()), View->viewport(),
                       Option.rect);
    // Returning true marks the event handled; the hint hides once the pointer leaves the cell's
    // rectangle passed to showText.
    return true;
}

TCatalogGridHeader::TCatalogGridHeader(ICatalogTreeHandler* Handler, QWidget* Parent)
    : QHeaderView(Qt::Horizontal, Parent), FHandler(Handler) {
    // Sections stay clickable for sorting, the glyph and the filter buttons; the user cannot move
    // them, so logical and visual column numbers stay the same.
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextElideMode(Qt::ElideRight);
    setFixedHeight(HeaderHeight);
}

void TCatalogGridHeader::SetFilteredColumns(const QSet<int>& Columns) {
    // Columns in this set draw the active filter picture; the viewport repaints at once.
    FFiltered = Columns;
    viewport()->update();
}

void TCatalogGridHeader::SetGlyph(const QPixmap& Glyph) {
    FGlyph = Glyph;
    viewport()->update();
}

// No repaint here; the pictures appear at the next paint.
void TCatalogGridHeader::SetFilterPictures(const QPixmap& Normal, const QPixmap& Active) {
    FFilter = Normal;
    FFilterActive = Active;
}

QRect TCatalogGridHeader::GlyphRectIn(const QRect& Section) const {
    // Without a glyph a 16 by 16 square is still used, so the click area exists before any glyph
    // is set.
    const QSize size = FGlyph.isNull() ? QSize(16, 16) : FGlyph.size();
    return {Section.center().x() - size.width() / 2, Section.center().y() - size.height() / 2, size.width(),
            size.height()};
}

QRect TCatalogGridHeader::FilterButtonRectIn(const QRect& Section) const {
    // A button area 14 pixels wide (the button width less 2) at the section's right edge, centred
    // vertically. A section from x 0 to 99 and 24 high gives x 83 to 96 and y 4 to 19.
    return {Section.right() - FilterButtonWidth, Section.top() + (Section.height() - FilterButtonWidth) / 2,
            FilterButtonWidth - 2, FilterButtonWidth};
}

QSize TCatalogGridHeader::sizeHint() const {
    return {QHeaderView::sizeHint().width(), HeaderHeight};
}

// Column 1 is the tick column; its section is measured in viewport coordinates, as mouse positions
// are.
QRect TCatalogGridHeader::GlyphRect() const {
    return GlyphRectIn(QRect(sectionViewportPosition(1), 0, sectionSize(1), height()));
}

QRect TCatalogGridHeader::FilterButtonRect(int Column) const {
    return FilterButtonRectIn(QRect(sectionViewportPosition(Column), 0, sectionSize(Column), height()));
}

void TCatalogGridHeader::paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const {
    if (!Rect.isValid())
        return;
    QStyleOptionHeaderV2 opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, LogicalIndex);
    opt.rect = Rect;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, Painter, this);
    // Column 1 gets the section background and the glyph only, never a caption or sort mark.
    if (LogicalIndex == 1) {
        if (!FGlyph.isNull())
            Painter->drawPixmap(GlyphRectIn(Rect).topLeft(), FGlyph);
        return;
    }
    const bool filterable = FFilterable.contains(LogicalIndex);
    // The caption keeps clear of the filter button and, like a cell, ends in an ellipsis when it
    // does not fit the room that is left.
    QStyleOptionHeaderV2 label = opt;
    // The label and arrow are measured in a rectangle already shortened by the filter button's
    // room.
    label.rect = filterable ? Rect.adjusted(0, 0, -FilterButtonWidth, 0) : Rect;
    const QRect arrow = style()->subElementRect(QStyle::SE_HeaderArrow, &label, this);
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &label, this);
    // The sort mark has its own room at the end of the caption.
    if (opt.sortIndicator != QStyleOptionHeader::None && arrow.isValid() && arrow.left() <= label.rect.right())
        label.rect.setRight(arrow.left() - 3);
    // The caption is elided here to the room left, and the style's own eliding is turned off so
    // the text is not cut a second time.
    label.text = label.fontMetrics.elidedText(opt.text, Qt::ElideRight, label.rect.width());
    label.textElideMode = Qt::ElideNone;
    style()->drawControl(QStyle::CE_HeaderLabel, &label, Painter, this);
    if (opt.sortIndicator != QStyleOptionHeader::None) {
        QStyleOptionHeaderV2 indicator = opt;
        indicator.rect = arrow;
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &indicator, Painter, this);
    }
    if (!filterable)
        return;
    // The active picture marks a column with a filter set; a picture that was never set draws
    // nothing.
    const QPixmap& button = FFiltered.contains(LogicalIndex) ? FFilterActive : FFilter;
    if (!button.isNull()) {
        const QRect area = FilterButtonRectIn(Rect);
        Painter->drawPixmap(area.center().x() - button.width() / 2 + 1, area.center().y() - button.height() / 2 + 1,
                            button);
    }
}

void TCatalogGridHeader::mousePressEvent(QMouseEvent* Event) {
    const QPoint pos = Event->position().toPoint();
    const int column = logicalIndexAt(pos);
    // A left press on the tick column or on a filter button is consumed here and never reaches
    // QHeaderView, so it neither sorts, resizes nor emits a section click. FSwallowRelease then
    // consumes the matching release.
    if (Event->button() == Qt::LeftButton && column >= 0) {
        const QRect section(sectionViewportPosition(column), 0, sectionSize(column), height());
        if (column == 1) {
            // The tick column neither sorts nor resizes; only its glyph answers.
            if (GlyphRectIn(section).contains(pos) && FHandler)
                FHandler->GlyphClicked();
            FSwallowRelease = true;
            Event->accept();
            return;
        }
        if (FFilterable.contains(column) && FilterButtonRectIn(section).contains(pos)) {
            // The filter list is placed at the section's bottom-left corner, given in global
            // coordinates.
            if (FHandler)
                FHandler->FilterButtonClicked(column, mapToGlobal(QPoint(section.left(), height())));
            FSwallowRelease = true;
            Event->accept();
            return;
        }
    }
    // Any other press clears the flag, so its release reaches QHeaderView normally.
    FSwallowRelease = false;
    QHeaderView::mousePressEvent(Event);
}

void TCatalogGridHeader::mouseReleaseEvent(QMouseEvent* Event) {
    // Consumes only the release that follows a swallowed press.
    if (FSwallowRelease) {
        FSwallowRelease = false;
        Event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(Event);
}

TCatalogTreeView::TCatalogTreeView(ICatalogTreeHandler* Handler, QWidget* Parent)
    : QTreeView(Parent), FHandler(Handler), FHeader(new TCatalogGridHeader(Handler, this)) {
    // The custom header replaces the default one; it was created with this view as parent.
    setHeader(FHeader);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setAllColumnsShowFocus(true);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid sorts by its own rules on a section click (ties in the designed order, the tick
    // column never): the tree's sorting stays off, and turning it off leaves the header deaf to
    // clicks, so the sections are made clickable again afterwards.
    setSortingEnabled(false);
    FHeader->setSectionsClickable(true);
    setAnimated(false);
    // Mouse tracking makes mouseMoveEvent run without a pressed button, which the link cursor
    // needs.
    setMouseTracking(true);
    // The selection is hidden while the grid has no focus.
    QPalette colours = palette();
    // The inactive highlight takes the active base and text colours, so an unfocused selected row
    // looks like any other.
    colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Base));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, colours.color(QPalette::Active, QPalette::Text));
    setPalette(colours);
}

bool TCatalogTreeView::IsOnExpander(const QPoint& Position) const {
    const QModelIndex index = indexAt(Position);
    // Without root decoration no row has an expander.
    if (!index.isValid() || !rootIsDecorated())
        return false;
    // Components sit one indentation deeper than top-level rows, so their area spans two
    // indentations: with an indentation of 20, a component's area runs 40 pixels from the tree
    // column's left.
    const int depth = index.parent().isValid() ? 2 : 1;
    // A negative treePosition means the tree is drawn in column 0.
    const int left = header()->sectionViewportPosition(treePosition() < 0 ? 0 : treePosition());
    return Position.x() >= left && Position.x() < left + indentation() * depth;
}

void TCatalogTreeView::CellPress(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton || !FHandler)
        return;
    const QPoint pos = Event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // A press on the expander only expands or collapses; the handler hears of every other left
    // press on a cell.
    if (index.isValid() && !IsOnExpander(pos))
        FHandler->CellClicked(index);
}

void TCatalogTreeView::mousePressEvent(QMouseEvent* Event) {
    // The base handler runs first, so the pressed row is current and selected before the handler
    // acts.
    QTreeView::mousePressEvent(Event);
    CellPress(Event);
}

void TCatalogTreeView::mouseDoubleClickEvent(QMouseEvent* Event) {
    // A double click is two clicks: the second one ticks again, as the first did.
    if (IsOnExpander(Event->position().toPoint())) {
        QTreeView::mouseDoubleClickEvent(Event);
        return;
    }
    // The press is replayed through the press handlers instead of the base double-click handler,
    // so the tree's double-click signal is not emitted for cells.
    QTreeView::mousePressEvent(Event);
    CellPress(Event);
}

void TCatalogTreeView::mouseMoveEvent(QMouseEvent* Event) {
    QTreeView::mouseMoveEvent(Event);
    const QPoint pos = Event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    bool onLink = false;
    // Only the shop column has links. The option is rebuilt for the hovered cell so that
    // LinkTextRect measures it as paint did.
    if (index.isValid() && index.column() == FShopColumn) {
        // With any other delegate there is no link test, and the cursor is reset.
        if (auto* grid = qobject_cast<TCatalogGridDelegate*>(itemDelegate())) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = visualRect(index);
            onLink = grid->LinkTextRect(option, index).contains(pos);
        }
    }
    // The viewport's own cursor: nothing else in the window is touched.
    if (onLink)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void TCatalogTreeView::keyPressEvent(QKeyEvent* Event) {
    const int key = Event->key();
    // Space is consumed once the handler has toggled the focused row's tick; the tree never sees
    // it.
    if (key == Qt::Key_Space) {
        if (FHandler)
            FHandler->ToggleFocusedKey();
        Event->accept();
        return;
    }
    // Only the keypad flag is ignored, so Shift with keypad arrows counts as Shift alone, while
    // Ctrl+Shift falls through to the tree.
    const Qt::KeyboardModifiers modifiers = Event->modifiers() & ~Qt::KeypadModifier;
    // Shift+Up or Shift+Down toggles the tick of the row focused before the move, then moves one
    // row. The copied event keeps only the keypad flag, so the tree sees a plain arrow.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && modifiers == Qt::ShiftModifier) {
        if (FHandler)
            FHandler->ToggleFocusedKey();
        // The move without Shift: the selection never extends.
        QKeyEvent plain(Event->type(), key, Event->modifiers() & Qt::KeypadModifier, Event->text(),
                        Event->isAutoRepeat(), static_cast<ushort>(Event->count()));
        QTreeView::keyPressEvent(&plain);
        Event->accept();
        return;
    }
    QTreeView::keyPressEvent(Event);
}

// Stores the layout rules and applies them at once; resizeEvent applies them again on every
// resize.
void TCatalogTreeView::SetColumnWidths(const QVector<int>& Weights, const QVector<int>& Minimums,
                                       const QSet<int>& Kept) {
    FWeights = Weights;
    FMinimums = Minimums;
    FKept = Kept;
    FitColumns();
}

void TCatalogTreeView::FitColumns() {
    // The tick column keeps its width and is taken out of the room; hidden columns and columns
    // without a positive weight keep the widths they have.
    int room = viewport()->width();
    QList<int> columns;
    for (int column = 0; column < header()->count(); ++column) {
        if (isColumnHidden(column))
            continue;
        if (column == 1)
            room -= header()->sectionSize(column);
        else if (column < FWeights.size() && FWeights[column] > 0)
            columns << column;
    }
    if (columns.isEmpty() || room <= 0)
        return;
    // Columns whose share would fall below their minimum get the minimum; the rest share what is left.
    // Without room for every minimum, the kept columns get theirs and the others share by weight.
    QVector<int> widths(header()->count(), 0);
    int minimums = 0;
    for (int column : columns)
        minimums += FMinimums.value(column);
    // The room and the weight of the columns not fixed yet.
    int total = 0;
    int left = room;
    auto unfixed = [&] {
        total = 0;
        left = room;
        for (int column : columns) {
            if (widths[column] > 0)
                left -= widths[column];
            else
                total += FWeights[column];
        }
    };
    // fixedOne starts true only when every minimum fits, which runs the fixing loop. Otherwise
    // only the kept columns are fixed, each at its minimum capped at the room, and the loop is
    // skipped.
    bool fixedOne = minimums <= room;
    if (!fixedOne)
        for (int column : columns)
            if (FKept.contains(column))
                widths[column] = std::min(FMinimums.value(column), room);
    // Each pass fixes at most one column: the first whose weighted share of the unfixed room is
    // below its minimum. Fixing it shrinks the room for the rest, so shares are computed again
    // before the next test. With room 400, A of weight 1 and minimum 150 and B of weight 3 and
    // minimum 50, A's share of 100 is too small, so A takes 150; B's share of the remaining 250 is
    // enough.
    while (fixedOne) {
        fixedOne = false;
        unfixed();
        if (total <= 0)
            break;
        for (int column : columns) {
            const int minimum = FMinimums.value(column);
            if (widths[column] == 0 && left * FWeights[column] / total < minimum) {
                widths[column] = minimum;
                fixedOne = true;
                break;
            }
        }
    }
    unfixed();
    // The last unfixed column takes what rounding left over, so the unfixed widths add up to the
    // unfixed room exactly; B in the example gets 250.
    int last = -1;
    for (int column : columns)
        if (widths[column] == 0)
            last = column;
    int used = 0;
    for (int column : columns) {
        if (widths[column] == 0) {
            widths[column] = column == last ? left - used : left * FWeights[column] / total;
            used += widths[column];
        }
        // A width of zero or less becomes one pixel.
        header()->resizeSection(column, std::max(1, widths[column]));
    }
}

void TCatalogTreeView::resizeEvent(QResizeEvent* Event) {
    QTreeView::resizeEvent(Event);
    // The fit runs after the base resize, so viewport()->width() is already the new width.
    FitColumns();
}
