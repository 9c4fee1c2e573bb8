/*
 * Builds and drives the main window's catalog grid: a stacked widget that holds one tree per
 * catalog level, each with its own model, a sorting and filtering proxy over it, and a delegate,
 * all laid out from a column spec. TCatalogGridLevel turns a tree's cell clicks, keys, header
 * clicks, glyph clicks and filter changes into ticks, sorting and the select-all glyph, and
 * reports each tick change to TMainWindowGrids, which passes it on to the presenter.
 * TMainWindowGrids owns the levels and makes one view action per Displays row. Running a view sets
 * the caption, the active level, its sort, the shop column, the sidebar group and the action
 * panel. Display triggers that action and then runs a finish step that sizes the grid to its
 * content or fills the client area, so RunView must have set the active level before the finish
 * reads it.
 */
#include "ui/window/UCatalogGrid.h"

#include "foundation/ULanguage.h"
#include "foundation/UWaitCursor.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "foundation/widgets/UWidgetRoutines.h"
#include "ui/faces/UPresenterInterfaces.h"
#include "ui/navbar/frmMenuSidebar.h"
#include "ui/window/UCatalogGridModel.h"
#include "ui/window/UCatalogGridView.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSet>
#include <QStackedWidget>

namespace {

// The designed row height; the location marks ask for more.
constexpr int DesignedRowHeight = 20;
// Set in the level constructor together with the Fixed resize mode, so fitting the other columns
// never changes the tick column's width.
constexpr int TickColumnWidth = 90;
// Indexes into the glyph image list and also the two values of a level's Glyph: while
// GlyphSelectAll is shown, a glyph click ticks every visible row and the glyph becomes
// GlyphSelectNone.
constexpr int GlyphSelectAll = 11;
constexpr int GlyphSelectNone = 10;

// Every spec in levelSpec begins with this column and then select(); it has no hint, no field, and
// stays hidden.
TGridColumn identifier() {
    return {"Identifier", nullptr, gckIdentifier, nullptr};
}
// The hint given here is only the starting text: SetGlyphState swaps it for the select-all or
// select-none text as the glyph changes.
TGridColumn select() {
    return {"Select", "String_Grid_Header_Hint_Select_All", gckTick, nullptr};
}
// Name becomes the end of the caption's translation key and is also what columnWeight and
// columnMinimum compare against "Version".
TGridColumn text(const char* Name, const char* HintKey, QString TDOCatalogItem::*Field) {
    return {Name, HintKey, gckText, Field};
}
// Size, version, shop, location and compatible close every level.
QVector<TGridColumn> withCommonTail(QVector<TGridColumn> Columns) {
    // Appended after each level's own columns, so these five are always a level's last five;
    // column indexes follow list position, and ColumnOf finds them by kind.
    Columns << TGridColumn{"Size", "String_Grid_Header_Hint_Size", gckSize, nullptr}
            << text("Version", "String_Grid_Header_Hint_Version", &TDOCatalogItem::Version)
            << TGridColumn{"Shop", "String_Grid_Header_Hint_Shop", gckShop, nullptr}
            << TGridColumn{"Location", "String_Grid_Header_Hint_Location", gckLocation, nullptr}
            << TGridColumn{"Compatible", "String_Grid_Header_Hint_Compatible", gckCompatible, nullptr};
    return Columns;
}

// Every hint key is written whole, so that the language files can be checked against the code.
// The components share the software columns and have no header of their own.
TGridLevelSpec levelSpec(TCatalogGridLevelKind Level) {
    // Each case gives the view name (the tree's object name and the start of its caption keys),
    // the columns and two flags; the second flag is set only for software, the level whose rows
    // carry components.
    switch (Level) {
    case glMaps:
        return {"cxGridCatalogItemsTableViewMapItems",
                withCommonTail({identifier(), select(),
                                text("Name", "String_Grid_Header_Hint_MapName", &TDOCatalogItem::Name),
                                text("Coverage", "String_Grid_Header_Hint_Coverage", &TDOCatalogItem::Coverage),
                                text("MapType", "String_Grid_Header_Hint_MapType", &TDOCatalogItem::MapType)}),
                true, false};
    case glSoftware:
        return {"cxGridCatalogItemsTableViewSoftwareItems",
                withCommonTail(
                    {identifier(), select(), text("Name", "String_Grid_Header_Hint_Software", &TDOCatalogItem::Name),
                     text("Description", "String_Grid_Header_Hint_Description", &TDOCatalogItem::Description)}),
                false, true};
    // The category header shows the Name field. The positions run identifier 0, select 1, Category
    // 2, Description 3, so EnablePOIDescription's column 3 is Description.
    case glPOIs:
        return {
            "cxGridCatalogItemsTableViewPoiItems",
            withCommonTail({identifier(), select(),
                            text("Category", "String_Grid_Header_Hint_Category", &TDOCatalogItem::Name),
                            text("Description", "String_Grid_Header_Hint_Description", &TDOCatalogItem::Description),
                            text("Coverage", "String_Grid_Header_Hint_Coverage", &TDOCatalogItem::Coverage)}),
            false, false};
    case glTours:
        return {
            "cxGridCatalogItemsTableViewTourItems",
            withCommonTail({identifier(), select(), text("Name", "String_Grid_Header_Hint_Name", &TDOCatalogItem::Name),
                            text("Region", "String_Grid_Header_Hint_Region", &TDOCatalogItem::Region),
                            text("Content", "String_Grid_Header_Hint_Content", &TDOCatalogItem::Content)}),
            false, false};
    // Announcers, and any kind not named above.
    default:
        return {"cxGridCatalogItemsTableViewAnnouncerItems",
                withCommonTail({identifier(), select(),
                                text("Name", "String_Grid_Header_Hint_Announcer", &TDOCatalogItem::Name),
                                text("Language", "String_Grid_Header_Hint_Language", &TDOCatalogItem::Language)}),
                false, false};
    }
}

// How wide each kind of column is designed, relative to the others.
int columnWeight(const TGridColumn& Column, int Position) {
    // Identifier and tick weigh 0, one being hidden and the other fixed. Among text columns,
    // Version weighs 60, position 2 (a level's first own column) 170, and any other 110; for maps
    // this gives Name 170, Coverage 110, MapType 110.
    switch (Column.Kind) {
    case gckIdentifier:
    case gckTick:
        return 0;
    case gckSize:
        return 70;
    case gckShop:
        return 75;
    case gckLocation:
        return 84;
    case gckCompatible:
        return 70;
    default:
        return QLatin1String(Column.Name) == QLatin1String("Version") ? 60 : Position == 2 ? 170 : 110;
    }
}

// The width a location cell needs for Count marks of MarkWidth pixels: the cell's 2-pixel margin
// and each mark with the 2 pixels after it, as the cell is drawn.
constexpr int LocationMarksWidth(int MarkWidth, int Count) {
    // For example, 24-pixel marks with a Count of 3 give 2 + 3 × 26 = 80 pixels.
    return 2 + Count * (MarkWidth + 2);
}

// The least width that shows a column's usual content (with the filter button where it has one); the
// location column's shows every mark an item can have.
int columnMinimum(const TGridColumn& Column, int Position) {
    // Text columns follow the weights' pattern: Version 62, position 2 at 90, the rest 50. The
    // location value here assumes 24-pixel marks; the level constructor replaces it with the width
    // of the real mark picture when one is loaded.
    switch (Column.Kind) {
    case gckSize:
        return 64;
    case gckShop:
        return 50;
    case gckLocation:
        return LocationMarksWidth(24, MaxLocationMarks);
    case gckCompatible:
        return 64;
    default:
        return QLatin1String(Column.Name) == QLatin1String("Version") ? 62 : Position == 2 ? 90 : 50;
    }
}

// How RunView treats a non-software level's shop column: srHidden always hides it, srShown always
// shows it, and srWhenAny shows it only when some row has a shop address.
enum TShopRule { srHidden, srShown, srWhenAny };
// The step Display runs after the view action. fnA hides the top image line and fits the grid to
// its content; fnB fits it but leaves the line alone; fnC fills the client area and moves the
// action panel to its bottom; fnD fills the client area and shows the line.
enum TFinish { fnA, fnB, fnC, fnD };

} // namespace

// One level: its model, proxy and tree, its glyph state, and the tree's click and key rules.
class TCatalogGridLevel : public ICatalogTreeHandler {
public:
    // Model is declared before Proxy, so it is built first and Proxy can take its address. The
    // tree is parented to Stack and held through a QPointer, so it becomes null if Qt deletes it
    // first.
    TCatalogGridLevel(TMainWindowGrids& Grids, TCatalogGridLevelKind Kind, QStackedWidget* Stack, int RowHeight)
        : FGrids(Grids), FKind(Kind), Model(levelSpec(Kind)), Proxy(&Model) {
        // The proxy sorts and filters again whenever the model's rows change, for example when
        // ticks, marks or removals arrive.
        Proxy.setDynamicSortFilter(true);
        // The tree gets this level as its handler, so its clicks and keys come back to
        // CellClicked, ToggleFocusedKey, GlyphClicked and FilterButtonClicked.
        Tree = new TCatalogTreeView(this, Stack);
        Tree->setObjectName(QLatin1String(Model.Spec().ViewName));
        SetMainFont(Tree);
        SetMainFont(Tree->header());
        Tree->setModel(&Proxy);
        ShopColumn = Model.ColumnOf(gckShop);
        LocationColumn = Model.ColumnOf(gckLocation);
        CompatibleColumn = Model.ColumnOf(gckCompatible);
        Tree->SetShopColumn(ShopColumn);
        // The delegate draws the location marks from the location image list within the row
        // height, and gets the shop and location columns to know which cells are not plain text.
        Tree->setItemDelegate(
            new TCatalogGridDelegate(Grids.FParts.cxImageListLocation, RowHeight, ShopColumn, LocationColumn, Tree));
        Tree->setRootIsDecorated(Model.Spec().HasComponents);
        // The expand buttons sit before the name, so the check boxes of rows and components align.
        if (Model.Spec().HasComponents)
            Tree->setTreePosition(2);
        Tree->setContextMenuPolicy(Qt::CustomContextMenu);
        QHeaderView* header = Tree->header();
        // Without stretching, and with sections allowed down to one pixel, every column's width
        // comes from SetColumnWidths alone.
        header->setStretchLastSection(false);
        header->setMinimumSectionSize(1);
        // Only text and compatible columns get a filter button; size, shop and location have none.
        QSet<int> filterable;
        QVector<int> weights;
        QVector<int> minimums;
        for (int i = 0; i < Model.columnCount(); ++i) {
            const TGridColumnKind kind = Model.Spec().Columns[i].Kind;
            if (kind == gckText || kind == gckCompatible)
                filterable.insert(i);
            weights << columnWeight(Model.Spec().Columns[i], i);
            minimums << columnMinimum(Model.Spec().Columns[i], i);
        }
        Tree->GridHeader()->SetFilterableColumns(filterable);
        // The filter button's pictures lie beside the header glyphs.
        if (const TImageList* glyphs = Grids.FParts.cxImageListGlyphs) {
            // The folder is taken from the file of the first glyph, so the filter pictures are
            // loaded from that same folder.
            const QDir folder = QFileInfo(glyphs->FileName(0)).dir();
            Tree->GridHeader()->SetFilterPictures(QPixmap(folder.filePath(QStringLiteral("grid_filter.png"))),
                                                  QPixmap(folder.filePath(QStringLiteral("grid_filter_active.png"))));
        }
        header->setSectionResizeMode(GridColumnTick, QHeaderView::Fixed);
        header->resizeSection(GridColumnTick, TickColumnWidth);
        Tree->setColumnHidden(GridColumnIdentifier, true);
        // Location marks cannot be shortened like a text: the column keeps room for all an item can
        // show while the text columns give way.
        if (const TImageList* marks = Grids.FParts.cxImageListLocation; marks && !marks->Picture(0).isNull())
            minimums[LocationColumn] = LocationMarksWidth(marks->Picture(0).width(), MaxLocationMarks);
        Tree->SetColumnWidths(weights, minimums, {LocationColumn});
        // The indicator stays hidden until a header click or a SortBy call on a data column turns
        // it on.
        header->setSortIndicatorShown(false);
        // The tree is the connection's context, so both connections end when the tree is
        // destroyed.
        QObject::connect(header, &QHeaderView::sectionClicked, Tree, [this](int Column) { HeaderClicked(Column); });
        QObject::connect(&Proxy, &TCatalogGridProxy::FilterChanged, Tree, [this] { FilterChanged(); });
        // Slot 0 holds the select-none picture and slot 1 the select-all picture, matching
        // SetGlyphState's choice; without glyph images both stay null pixmaps.
        if (const TImageList* glyphs = Grids.FParts.cxImageListGlyphs) {
            GlyphPictures[0] = glyphs->Picture(GlyphSelectNone);
            GlyphPictures[1] = glyphs->Picture(GlyphSelectAll);
        }
        // Sets the starting picture and also the tick column's hint.
        SetGlyphState(GlyphSelectAll);
    }

    // Index is a proxy index and is mapped to the model first. A click in the shop column opens
    // that row's shop address and leaves its tick alone; a click in any other column flips the
    // tick. An index without a row does nothing.
    void CellClicked(const QModelIndex& Index) override {
        TGridRow* row = Model.RowAt(Proxy.mapToSource(Index));
        if (!row)
            return;
        if (Index.column() == ShopColumn) {
            FGrids.ShowURL(row->Texts[ShopColumn]);
            return;
        }
        Model.SetTicked(row, !row->Ticked);
        AfterTickChange(row);
    }

    // Acts only when the proxy has rows and exactly one row is selected; it then flips the current
    // row's tick, the same way a cell click does.
    void ToggleFocusedKey() override {
        if (Proxy.rowCount() == 0 || Tree->selectionModel()->selectedRows().size() != 1)
            return;
        TGridRow* row = Model.RowAt(Proxy.mapToSource(Tree->currentIndex()));
        if (!row)
            return;
        Model.SetTicked(row, !row->Ticked);
        AfterTickChange(row);
    }

    // While the glyph shows select-all this ticks every visible top-level row; while it shows
    // select-none it clears them.
    void GlyphClicked() override { SetTicks(QModelIndex(), Glyph == GlyphSelectAll); }

    void FilterButtonClicked(int Column, const QPoint& Position) override {
        FGrids.OpenFilterList(*this, Column, Position);
    }

    // Ticks or clears every visible row under Parent (a proxy index; invalid: the level's rows).
    void SetTicks(const QModelIndex& Parent, bool Tick) {
        {
            TWaitCursor wait;
            QList<TGridRow*> rows;
            for (int i = 0; i < Proxy.rowCount(Parent); ++i)
                if (TGridRow* row = Model.RowAt(Proxy.mapToSource(Proxy.index(i, 0, Parent))))
                    rows << row;
            Model.SetTicked(rows, Tick);
            if (!Parent.isValid())
                SetGlyphState(Tick ? GlyphSelectNone : GlyphSelectAll);
        }
        FGrids.NotifySelectionChanged();
    }

    // all starts true only when rows are visible, and the loop stops at the first unticked row.
    // For example, with 3 visible rows of which 2 are ticked the glyph shows select-all; an empty
    // or fully filtered level shows select-all as well.
    void RecomputeGlyph() {
        const int count = Proxy.rowCount();
        bool all = count > 0;
        for (int i = 0; all && i < count; ++i) {
            const TGridRow* row = Model.RowAt(Proxy.mapToSource(Proxy.index(i, 0)));
            all = row && row->Ticked;
        }
        SetGlyphState(all ? GlyphSelectNone : GlyphSelectAll);
    }

    // The header picture and the tick column's hint always follow the state together.
    void SetGlyphState(int State) {
        Glyph = State;
        Tree->GridHeader()->SetGlyph(GlyphPictures[State == GlyphSelectAll ? 1 : 0]);
        Model.SetHint(GridColumnTick, LanguageText(State == GlyphSelectAll ? "String_Grid_Header_Hint_Select_All"
                                                                           : "String_Grid_Header_Hint_Select_None"));
    }

    // The loop sets the tick column to its select-all hint from the spec, so SetGlyphState runs
    // afterwards to restore the hint for the state actually shown.
    void SetHints() {
        for (int i = 0; i < Model.columnCount(); ++i)
            if (const char* key = Model.Spec().Columns[i].HintKey)
                Model.SetHint(i, LanguageText(key));
        SetGlyphState(Glyph);
    }

    // Content height of the tree: the header, the visible rows with the expanded components, the frame.
    [[nodiscard]] int ContentHeight(int RowHeight) const {
        int rows = Proxy.rowCount();
        // Only software rows open; asking a flat level's rows would cost a lookup each.
        if (Model.Spec().HasComponents)
            for (const auto& row : Model.Rows()) {
                if (row->Components.empty())
                    continue;
                const QModelIndex index = Proxy.mapFromSource(Model.IndexOf(row.get(), 0));
                if (index.isValid() && Tree->isExpanded(index))
                    rows += Proxy.rowCount(index);
            }
        return std::max(rows, 1) * RowHeight + Tree->header()->height() + 2 * Tree->frameWidth();
    }

    // Looks at every top-level row in the model, including rows a filter hides, but not at
    // components.
    [[nodiscard]] bool AnyShopAddress() const {
        for (const auto& row : Model.Rows())
            if (!row->Texts[ShopColumn].isEmpty())
                return true;
        return false;
    }

    // Whether an expanded software row has a component with a shop address.
    [[nodiscard]] bool AnyExpandedComponentShopAddress() const {
        for (const auto& row : Model.Rows()) {
            if (row->Components.empty() || !Tree->isExpanded(Proxy.mapFromSource(Model.IndexOf(row.get(), 0))))
                continue;
            for (const auto& component : row->Components)
                if (!component->Texts[ShopColumn].isEmpty())
                    return true;
        }
        return false;
    }

    // Any column after the tick column is sorted ascending and marked in the header. -1, the tick
    // column and the identifier column all fall back to the designed order by sorting on the
    // identifier column.
    void SortBy(int Column) {
        QHeaderView* header = Tree->header();
        if (Column > GridColumnTick) {
            Proxy.sort(Column, Qt::AscendingOrder);
            header->setSortIndicator(Column, Qt::AscendingOrder);
            header->setSortIndicatorShown(true);
        } else {
            // The designed order alone: record order, components by location.
            Proxy.sort(GridColumnIdentifier, Qt::AscendingOrder);
            header->setSortIndicatorShown(false);
        }
    }

    // These members are public because TMainWindowGrids reads and drives them directly.
    TMainWindowGrids& FGrids;
    TCatalogGridLevelKind FKind;
    TCatalogGridModel Model;
    TCatalogGridProxy Proxy;
    QPointer<TCatalogTreeView> Tree;
    int ShopColumn = -1;
    int LocationColumn = -1;
    int CompatibleColumn = -1;
    // Always GlyphSelectAll or GlyphSelectNone, and set only through SetGlyphState.
    int Glyph = GlyphSelectAll;
    QPixmap GlyphPictures[2];

private:
    // A component's tick change still notifies the presenter; only the glyph is left as it was.
    void AfterTickChange(const TGridRow* Row) {
        // A component's glyph would be its own header's, which the tree does not have.
        if (!Row->Parent)
            RecomputeGlyph();
        FGrids.NotifySelectionChanged();
    }

    // Clicks on the identifier or tick column never sort. The same column sorted ascending turns
    // descending, and any other case sorts ascending; clicking Size three times gives ascending,
    // descending, ascending.
    void HeaderClicked(int Column) {
        if (Column <= GridColumnTick)
            return;
        const Qt::SortOrder order = Proxy.sortColumn() == Column && Proxy.sortOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        Proxy.sort(Column, order);
        Tree->header()->setSortIndicator(Column, order);
        Tree->header()->setSortIndicatorShown(true);
    }

    // The header marks every column that has a filter. The glyph is recomputed because filtering
    // changes which rows count as visible.
    void FilterChanged() {
        QSet<int> filtered;
        for (int i = 0; i < Model.columnCount(); ++i)
            if (!Proxy.ColumnFilter(i).isEmpty())
                filtered.insert(i);
        Tree->GridHeader()->SetFilteredColumns(filtered);
        RecomputeGlyph();
    }
};

// One view in Displays: its action, caption key, level, sorting, shop rule, sidebar entries, menu
// button, panel visibility and finish step.
struct TMainWindowGrids::TDisplay {
    const char* Action;
    const char* CaptionKey;
    // The level shown; -1: the grid is hidden (GPX manager keeps its level, settings drop it).
    int Level;
    bool DropLevel;
    // -1: no sorting column (the designed order).
    int SortColumn;
    TShopRule Shop;
    // Pointers to members of the sidebar frame; a null Group leaves the sidebar alone, and a null
    // Link activates the group with no item.
    TNavBarGroup* TFrameMenuSidebar::*Group;
    TNavBarItem* TFrameMenuSidebar::*Link;
    // Object name of the menu action that RunView checks when this view runs.
    const char* Button;
    // Whether RunView shows the action panel below the grid.
    bool PanelShown;
    TFinish Finish;
};

namespace {
// The order must match TDisplayIndex. The constructor creates FViewActions in this same order, so
// a view action's index is also its row here. The sort column 2 is each level's first own column;
// software uses -1, the designed order.
const TMainWindowGrids::TDisplay Displays[] = {
    {"acViewInstalledMaps", "String_Content_Panel_Caption_Installed_Maps", glMaps, false, 2, srHidden,
     &TFrameMenuSidebar::dxNavBarMenuGroupMaps, &TFrameMenuSidebar::dxNavBarMenuItemMapsInstalled,
     "dxBarButtonViewInstalledMaps", true, fnA},
    {"acViewAvailableMaps", "String_Content_Panel_Caption_Available_Maps", glMaps, false, 2, srShown,
     &TFrameMenuSidebar::dxNavBarMenuGroupMaps, &TFrameMenuSidebar::dxNavBarMenuItemMapsAvailable,
     "dxBarButtonViewAvailableMaps", true, fnA},
    {"acViewAddMaps", "String_Content_Panel_Caption_Add_Maps", glMaps, false, 2, srHidden,
     &TFrameMenuSidebar::dxNavBarMenuGroupMaps, &TFrameMenuSidebar::dxNavBarMenuItemMapsAdditional,
     "dxBarButtonViewAddMaps", true, fnA},
    {"acViewPOIs", "String_Content_Panel_Caption_POIs", glPOIs, false, 2, srWhenAny,
     &TFrameMenuSidebar::dxNavBarMenuGroupPOIs, nullptr, "dxBarButtonViewPOIs", true, fnB},
    {"acViewTours", "String_Content_Panel_Caption_Tours", glTours, false, 2, srWhenAny,
     &TFrameMenuSidebar::dxNavBarMenuGroupTours, nullptr, "dxBarButtonViewTours", true, fnA},
    {"acViewAnnouncer", "String_Content_Panel_Caption_Announcer", glAnnouncers, false, 2, srWhenAny, nullptr, nullptr,
     "dxBarButtonViewAnnouncer", true, fnA},
    {"acViewSoftware", "String_Content_Panel_Caption_Software", glSoftware, false, -1, srWhenAny,
     &TFrameMenuSidebar::dxNavBarMenuGroupSoftware, nullptr, "dxBarButtonViewSoftware", true, fnA},
    {"acViewGpxManager", "String_Content_Panel_Caption_GPX_Manager", -1, false, -1, srHidden,
     &TFrameMenuSidebar::dxNavBarMenuGroupGpxManager, nullptr, "dxBarButtonViewGpxManager", true, fnC},
    {"acViewGeneralSettings", "String_Content_Panel_Caption_General_Settings", -1, true, -1, srHidden,
     &TFrameMenuSidebar::dxNavBarMenuGroupSettings, &TFrameMenuSidebar::dxNavBarMenuItemSettingsStandard,
     "dxBarButtonViewGeneralSettings", false, fnD},
    {"acViewNetworkSettings", "String_Content_Panel_Caption_Network_Settings", -1, true, -1, srHidden,
     &TFrameMenuSidebar::dxNavBarMenuGroupSettings, &TFrameMenuSidebar::dxNavBarMenuItemSettingsNetwork,
     "dxBarButtonViewNetworkSettings", false, fnD},
    {"acViewShopSettings", "String_Content_Panel_Caption_Shop_Settings", -1, true, -1, srHidden,
     &TFrameMenuSidebar::dxNavBarMenuGroupSettings, nullptr, "dxBarButtonViewShopSettings", false, fnD},
};

// Positions in Displays, used by the Display wrappers.
enum TDisplayIndex {
    dInstalledMaps,
    dAvailableMaps,
    dAddMaps,
    dPOIs,
    dTours,
    dAnnouncers,
    dSoftware,
    dGpxManager,
    dGeneralSettings,
    dNetworkSettings,
    dShopSettings
};
} // namespace

// The row height is 20 or the mark's height plus 2, whichever is larger; a 24-pixel-high mark
// gives 26.
TMainWindowGrids::TMainWindowGrids(const TMainWindowParts& Parts) : FParts(Parts) {
    const QPixmap mark = FParts.cxImageListLocation ? FParts.cxImageListLocation->Picture(0) : QPixmap();
    FRowHeight = std::max(DesignedRowHeight, mark.isNull() ? 0 : mark.height() + 2);
    FGrid = new QStackedWidget(FParts.PanelClientArea);
    FGrid->setObjectName(QStringLiteral("cxGridCatalogItems"));
    SetMainFont(FGrid);
    // Levels are made in kind order, so FLevels[kind] is the level of that kind, and each tree
    // becomes a page of the stack.
    for (int i = 0; i < glCount; ++i) {
        FLevels[i] =
            std::make_unique<TCatalogGridLevel>(*this, static_cast<TCatalogGridLevelKind>(i), FGrid, FRowHeight);
        FGrid->addWidget(FLevels[i]->Tree);
    }
    // The grid starts at the client area's width and with no height, hidden; FitToContent gives it
    // its height once a view shows it.
    FGrid->setGeometry(0, 0, FParts.PanelClientArea ? FParts.PanelClientArea->width() : 0, 0);
    FGrid->hide();

    QObject* owner = FParts.Form;
    // Column captions belong to the window, so their keys are the window's: "FormMain_<column>".
    for (auto& level : FLevels) {
        TCatalogGridModel* model = &level->Model;
        for (int i = 0; i < model->columnCount(); ++i) {
            const TGridColumn& column = model->Spec().Columns[i];
            if (column.Kind == gckIdentifier || column.Kind == gckTick)
                continue;
            // The caption key is the view name, "Column" and the column name, for example
            // cxGridCatalogItemsTableViewMapItemsColumnSize. The lambda writes the translated text
            // into that column of the level's model.
            FMade << new TTranslatedCaption(
                owner, QLatin1String(model->Spec().ViewName) + QStringLiteral("Column") + QLatin1String(column.Name),
                [model, i](const QString& Text) { model->SetCaption(i, Text); });
        }
        // Expanding or collapsing can change whether the software shop column is needed and how
        // tall the grid is; ApplySoftwareShopColumn returns at once unless software is the active
        // level.
        QObject::connect(level->Tree, &QTreeView::expanded, this, [this] { ApplySoftwareShopColumn(); });
        QObject::connect(level->Tree, &QTreeView::collapsed, this, [this] { ApplySoftwareShopColumn(); });
        // Every tree opens the same popup with select-all and select-none, placed at the click
        // point.
        QObject::connect(level->Tree, &QWidget::customContextMenuRequested, this,
                         [this, tree = level->Tree.data()](const QPoint& Position) {
                             FPopup->popup(tree->viewport()->mapToGlobal(Position));
                         });
    }
    for (const TDisplay& display : Displays) {
        auto* action = new QAction(owner);
        action->setObjectName(QLatin1String(display.Action));
        // which is the action's index, the same as its row in Displays, since actions are appended
        // in table order.
        const int which = static_cast<int>(FViewActions.size());
        connect(action, &QAction::triggered, this, [this, which] { RunView(which); });
        FViewActions << action;
        FMade << action;
    }
    FSelectAll = new QAction(owner);
    FSelectAll->setObjectName(QStringLiteral("acPopupSelectAll"));
    connect(FSelectAll, &QAction::triggered, this, [this] { SelectFocused(true); });
    FSelectNone = new QAction(owner);
    FSelectNone->setObjectName(QStringLiteral("acPopupSelectNone"));
    connect(FSelectNone, &QAction::triggered, this, [this] { SelectFocused(false); });
    FPopup = new QMenu(FParts.Form);
    FPopup->setObjectName(QStringLiteral("dxBarPopupMenuMain"));
    SetMainFont(FPopup);
    FPopup->addAction(FSelectAll);
    FPopup->addAction(FSelectNone);
    // FMade records everything created here so the destructor can delete it, even though the form
    // is its Qt parent.
    FMade << FSelectAll << FSelectNone << FPopup;
}

// The trees are deleted while the models and proxies they show, held by FLevels, still exist,
// because members are destroyed only after this body. Entries of FMade already deleted by Qt are
// null QPointers, and deleting null does nothing.
TMainWindowGrids::~TMainWindowGrids() {
    // The window may outlive this part: its widgets, captions and actions go first.
    delete FFilterList;
    for (auto& level : FLevels)
        delete level->Tree;
    delete FGrid.data();
    for (const QPointer<QObject>& made : FMade)
        delete made.data();
}

QWidget* TMainWindowGrids::Grid() const {
    return FGrid;
}

TCatalogTreeView* TMainWindowGrids::Tree(TCatalogGridLevelKind Level) const {
    return FLevels[Level]->Tree;
}

TCatalogGridModel* TMainWindowGrids::Model(TCatalogGridLevelKind Level) const {
    return &FLevels[Level]->Model;
}

TCatalogGridProxy* TMainWindowGrids::Proxy(TCatalogGridLevelKind Level) const {
    return &FLevels[Level]->Proxy;
}

// GlyphSelectAll or GlyphSelectNone, as set by SetGlyphState.
int TMainWindowGrids::GlyphState(TCatalogGridLevelKind Level) const {
    return FLevels[Level]->Glyph;
}

// Each level takes its hint texts from the current language again.
void TMainWindowGrids::SetHeaderHints() {
    for (auto& level : FLevels)
        level->SetHints();
}

// -1 records that no level is active and leaves the stack's page as it was.
void TMainWindowGrids::SetActiveLevel(int Level) {
    FActive = Level;
    if (Level >= 0)
        FGrid->setCurrentWidget(FLevels[Level]->Tree);
}

// For example, with the parent's contents 600 high, the area at y 80 and the action panel 40 high,
// room is 480. Content of 200 gives a grid 200 high, an area 240 high and the panel moved to y
// 201. Content larger than the room is cut to the room.
void TMainWindowGrids::FitToContent() {
    QWidget* area = FParts.PanelClientArea;
    QWidget* actions = FParts.PanelActions;
    if (FActive < 0 || !area || !actions || !area->parentWidget())
        return;
    const int content = FLevels[FActive]->ContentHeight(FRowHeight);
    // The room below the caption panel (the area's top) and above the action panel.
    const int room = area->parentWidget()->contentsRect().height() - area->y() - actions->contentsRect().height();
    const int height = std::max(0, std::min(content, room));
    area->resize(area->width(), actions->contentsRect().height() + height);
    FGrid->setGeometry(0, 0, area->width(), height);
    actions->move(actions->x(), height + 1);
}

// Stretches the client area from its top down to the parent's contents bottom, for views whose
// page fills the space itself.
void TMainWindowGrids::FillClientArea() {
    QWidget* area = FParts.PanelClientArea;
    if (area && area->parentWidget())
        area->resize(area->width(), area->parentWidget()->contentsRect().height() - area->y());
}

void TMainWindowGrids::SetImageLineTopVisible(bool Visible) {
    if (!FParts.Form)
        return;
    if (auto* line = FParts.Form->findChild<QWidget*>(QStringLiteral("ImageLineTop")))
        line->setVisible(Visible);
}

// fnC and fnD views fill the area before their action runs. FitToContent and the glyph reset need
// the active level that RunView sets, so they come after the action.
void TMainWindowGrids::Display(int Which) {
    const TDisplay& display = Displays[Which];
    if (display.Finish == fnC || display.Finish == fnD)
        FillClientArea();
    if (display.Finish == fnC && FParts.PanelClientArea && FParts.PanelActions)
        FParts.PanelActions->move(FParts.PanelActions->x(),
                                  FParts.PanelClientArea->height() - FParts.PanelActions->height());
    // A disabled view action does nothing; the finish still runs.
    if (QAction* action = FViewActions.value(Which); action && action->isEnabled())
        action->trigger();
    switch (display.Finish) {
    case fnA:
    case fnB:
        if (display.Finish == fnA)
            SetImageLineTopVisible(false);
        FitToContent();
        CenterPanelButtons(FParts.PanelActions);
        if (FActive >= 0)
            FLevels[FActive]->SetGlyphState(GlyphSelectAll);
        break;
    case fnC:
        CenterPanelButtons(FParts.PanelActions);
        break;
    case fnD:
        SetImageLineTopVisible(true);
        break;
    }
}

// Shows or hides the grid for the view, then updates the sidebar, the checked menu button and the
// action panel.
void TMainWindowGrids::RunView(int Which) {
    const TDisplay& display = Displays[Which];
    if (FParts.cxLabelGridCaption)
        FParts.cxLabelGridCaption->setText(LanguageText(display.CaptionKey));
    if (display.Level >= 0) {
        SetActiveLevel(display.Level);
        TCatalogGridLevel& level = *FLevels[display.Level];
        level.SortBy(display.SortColumn);
        if (display.Level == glSoftware)
            ApplySoftwareShopColumn();
        else
            level.Tree->setColumnHidden(level.ShopColumn, display.Shop == srHidden ||
                                                              (display.Shop == srWhenAny && !level.AnyShopAddress()));
        // Widths are fitted again after a column is hidden or shown.
        level.Tree->FitColumns();
        FGrid->show();
    } else {
        // Settings views clear the active level, so GetSelection then returns nothing and
        // FitToContent does nothing; the GPX manager keeps it for when a grid view returns.
        if (display.DropLevel)
            FActive = -1;
        FGrid->hide();
    }
    if (FParts.Sidebar && display.Group)
        FParts.Sidebar->ActivateMenuGroup(FParts.Sidebar->*display.Group,
                                          display.Link ? FParts.Sidebar->*display.Link : nullptr);
    // The menu's view buttons are one exclusive group; pressing one releases the others.
    if (FParts.Form)
        if (auto* button = FParts.Form->findChild<QAction*>(QLatin1String(display.Button)))
            button->setChecked(true);
    if (FParts.PanelActions)
        FParts.PanelActions->setVisible(display.PanelShown);
}

// The software shop column shows when any top-level row, or any component of an expanded row, has
// an address; the height is fitted again since expanding changes the rows shown.
void TMainWindowGrids::ApplySoftwareShopColumn() {
    if (FActive != glSoftware)
        return;
    TCatalogGridLevel& level = *FLevels[glSoftware];
    level.Tree->setColumnHidden(level.ShopColumn, !level.AnyShopAddress() && !level.AnyExpandedComponentShopAddress());
    level.Tree->FitColumns();
    FitToContent();
}

// Each wrapper runs Display on its row of Displays.
void TMainWindowGrids::DisplayInstalledMaps() {
    Display(dInstalledMaps);
}
void TMainWindowGrids::DisplayAvailableMaps() {
    Display(dAvailableMaps);
}
void TMainWindowGrids::DisplayAdditionalMaps() {
    Display(dAddMaps);
}
void TMainWindowGrids::DisplayPOIs() {
    Display(dPOIs);
}
void TMainWindowGrids::DisplayTours() {
    Display(dTours);
}
void TMainWindowGrids::DisplayAnnouncers() {
    Display(dAnnouncers);
}
void TMainWindowGrids::DisplaySoftware() {
    Display(dSoftware);
}
void TMainWindowGrids::DisplayGPXManager() {
    Display(dGpxManager);
}
void TMainWindowGrids::DisplaySettings() {
    Display(dGeneralSettings);
}
void TMainWindowGrids::DisplayNetworkSettings() {
    Display(dNetworkSettings);
}
void TMainWindowGrids::DisplayShopSettings() {
    Display(dShopSettings);
}

// Clearing the active level also makes GetSelection and FitToContent do nothing until a level is
// set again.
void TMainWindowGrids::HideCatalogItems() {
    FActive = -1;
    FGrid->hide();
}

// With no active level the maps level is chosen. processEvents lets the grid appear before the
// caller goes on.
void TMainWindowGrids::ShowCatalogItems() {
    if (FActive < 0)
        SetActiveLevel(glMaps);
    FGrid->show();
    QCoreApplication::processEvents();
}

// All three map views fill the one maps level, so the most recent Fill is what the maps level
// shows.
void TMainWindowGrids::PopulateInstalledMaps(const QList<TDOCatalogItem>& Data) {
    FLevels[glMaps]->Model.Fill(Data);
}
void TMainWindowGrids::PopulateAvailableMaps(const QList<TDOCatalogItem>& Data) {
    FLevels[glMaps]->Model.Fill(Data);
}
void TMainWindowGrids::PopulateAdditionalMaps(const QList<TDOCatalogItem>& Data) {
    FLevels[glMaps]->Model.Fill(Data);
}
void TMainWindowGrids::PopulatePOIs(const QList<TDOCatalogItem>& Data) {
    FLevels[glPOIs]->Model.Fill(Data);
}
void TMainWindowGrids::PopulateTours(const QList<TDOCatalogItem>& Data) {
    FLevels[glTours]->Model.Fill(Data);
}
void TMainWindowGrids::PopulateAnnouncers(const QList<TDOCatalogItem>& Data) {
    FLevels[glAnnouncers]->Model.Fill(Data);
}

// After filling, the last row is expanded when it has components; the expanded signal then runs
// ApplySoftwareShopColumn.
void TMainWindowGrids::PopulateSoftware(const QList<TDOCatalogItem>& Data) {
    TCatalogGridLevel& level = *FLevels[glSoftware];
    level.Model.Fill(Data);
    const auto& rows = level.Model.Rows();
    // The last software row opens, when it has components to show.
    if (!rows.empty() && !rows.back()->Components.empty())
        level.Tree->expand(level.Proxy.mapFromSource(level.Model.IndexOf(rows.back().get(), 0)));
}

// Walks the active level's model rather than the proxy, so ticked rows hidden by a filter are
// included; each row's identifier comes before its ticked components'. The list is empty when no
// level is active.
void TMainWindowGrids::GetSelection(QStringList& Selection) {
    Selection.clear();
    if (FActive < 0)
        return;
    for (const auto& row : FLevels[FActive]->Model.Rows()) {
        if (row->Ticked)
            Selection << row->Identifier;
        for (const auto& component : row->Components)
            if (component->Ticked)
                Selection << component->Identifier;
    }
}

// Clears matching ticks in every level, not only the active one; one SetTicked call per store, and
// a store without matches is passed an empty list.
void TMainWindowGrids::UnselectItems(const QStringList& Selection) {
    if (Selection.isEmpty())
        return;
    const QSet<QString> identifiers(Selection.cbegin(), Selection.cend());
    // One change per store, however many of its rows lose their ticks.
    const auto ticked = [&identifiers](const std::vector<std::unique_ptr<TGridRow>>& Store) {
        QList<TGridRow*> rows;
        for (const auto& row : Store)
            if (row->Ticked && identifiers.contains(row->Identifier))
                rows << row.get();
        return rows;
    };
    for (auto& level : FLevels) {
        level->Model.SetTicked(ticked(level->Model.Rows()), false);
        for (const auto& row : level->Model.Rows())
            level->Model.SetTicked(ticked(row->Components), false);
    }
    FGrid->update();
}

// An item that is on no device, card, PC, DVD or online store is removed from the grid; otherwise
// its location marks are updated. Components are searched before top-level rows in each level.
void TMainWindowGrids::UpdateItemAvailability(const TDOCatalogItem& DOCatalogItem) {
    const bool nowhere = !DOCatalogItem.OnDevice && !DOCatalogItem.OnSDCard && !DOCatalogItem.OnPC &&
                         !DOCatalogItem.OnDVD && !DOCatalogItem.OnLine;
    const int mask = LocationMask(DOCatalogItem);
    auto update = [&](TCatalogGridModel& Model, const std::vector<std::unique_ptr<TGridRow>>& Store) {
        for (const auto& row : Store) {
            if (row->Identifier != DOCatalogItem.Identifier)
                continue;
            if (nowhere)
                Model.RemoveRow(row.get());
            else
                Model.SetMask(row.get(), mask);
            // Returning right after the change means the store is never walked on after RemoveRow,
            // and only the first match in each store is changed.
            return;
        }
    };
    for (auto& level : FLevels) {
        for (const auto& row : level->Model.Rows())
            update(level->Model, row->Components);
        update(level->Model, level->Model.Rows());
    }
}

// Column 3 is Description in the POI spec.
void TMainWindowGrids::EnablePOIDescription(bool Enabled) {
    TCatalogGridLevel& level = *FLevels[glPOIs];
    level.Tree->setColumnHidden(3, !Enabled);
    level.Tree->FitColumns();
}

void TMainWindowGrids::EnableCompatibilityDisplay(bool Enabled) {
    for (auto& level : FLevels) {
        level->Tree->setColumnHidden(level->CompatibleColumn, !Enabled);
        level->Tree->FitColumns();
    }
}

// The current index is a proxy index. A focused top-level row, or no focus at all, gives an
// invalid parent and so the whole level; a focused component gives its own row's components.
void TMainWindowGrids::SelectFocused(bool Tick) {
    if (FActive < 0)
        return;
    TCatalogGridLevel& level = *FLevels[FActive];
    const QModelIndex current = level.Tree->currentIndex();
    // A focused component stands for its own list: its siblings are ticked, nothing else.
    level.SetTicks(current.isValid() ? current.parent() : QModelIndex(), Tick);
}

// Only one filter list exists at a time: the old one is deleted before the new one is made, and
// WA_DeleteOnClose removes it when it closes. The "(All)" entry is localized when a localizer is
// set. Choosing a value sets the proxy's filter, and the proxy's FilterChanged then updates the
// header marks and the glyph.
void TMainWindowGrids::OpenFilterList(TCatalogGridLevel& Level, int Column, const QPoint& Position) {
    delete FFilterList;
    auto* list = new TGridFilterList(Level.Tree);
    list->setObjectName(QStringLiteral("GridFilterList"));
    list->setAttribute(Qt::WA_DeleteOnClose);
    SetMainFont(list);
    const QString all = FParts.LocalizerText
                            ? FParts.LocalizerText(QStringLiteral("GridFilterAll"), QStringLiteral("(All)"))
                            : QStringLiteral("(All)");
    TCatalogGridProxy* proxy = &Level.Proxy;
    list->SetEntries(all, proxy->DistinctValues(Column), proxy->ColumnFilter(Column));
    list->OnChosen = [proxy, Column](const QString& Value) { proxy->SetColumnFilter(Column, Value); };
    FFilterList = list;
    list->popup(Position);
}

// Presenter is a callable that returns the presenter. Nothing happens when either the callable or
// the pointer it returns is empty.
void TMainWindowGrids::NotifySelectionChanged() {
    if (FParts.Presenter)
        if (std::shared_ptr<IPresenterMain> presenter = FParts.Presenter())
            presenter->SelectionChanged();
}

// Passes the address on unchanged, under the same empty checks as NotifySelectionChanged.
void TMainWindowGrids::ShowURL(const QString& URL) {
    if (FParts.Presenter)
        if (std::shared_ptr<IPresenterMain> presenter = FParts.Presenter())
            presenter->ShowURL(URL);
}
