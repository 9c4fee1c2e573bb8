// The main window's catalogue grid on a stand-in of the window's components, with the GMock presenter.
#include "TranslationCheck.h"
#include "foundation/ULanguage.h"
#include "foundation/USystemRoutines.h"
#include "platform/UPowerEvents.h"
#include "support/FakeMainWindowParts.h"
#include "support/FakeSleepNotices.h"
#include "support/TestEnvironment.h"
#include "ui/navbar/UCustomNavBar.h"
#include "ui/navbar/UNavBar.h"
#include "ui/window/FMainView.h"
#include "ui/window/UCatalogGrid.h"
#include "ui/window/UCatalogGridModel.h"
#include "ui/window/UCatalogGridView.h"

#include <QActionGroup>
#include <QApplication>
#include <QImage>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <functional>
#include <memory>

using testing::_;

namespace {

// Drives the catalogue grids through TMainWindowGrids and checks what each level's proxy model,
// tree view and header show. The CatalogGrid fixture loads English, builds the grids over Fake's
// parts with a nice-mock presenter, shows Fake.Form and waits until it is exposed. Each test then
// populates one or more levels, calls a Display method so that a level becomes active, and reads
// cells back through the proxy, so filtering and sorting apply to what it reads. User input goes
// through QTest mouse and key events on a view, its header or its viewport, and expectations on
// the presenter's SelectionChanged and ShowURL calls check what reaches it. Two tests build the
// program's full TFormMain instead, to check header clicks and column room at real window sizes.
constexpr qint64 GiB = 1024LL * 1024 * 1024;

// The six location flags that item copies onto a catalogue item; the tables below fill them by
// position, in the order device, card, PC, web, update, disc, so reordering the fields changes
// every such case.
struct TItemFlags {
    bool OnDevice = false, OnSDCard = false, OnPC = false, OnLine = false, OnLineUpdate = false, OnDVD = false;
};

// Builds a catalogue item whose text columns all derive from Name, so a test can tell columns
// apart by their text: Name "Suite" gives "Suite description", "Suite area", "Region of Suite" and
// "Content of Suite". Map type, language and version are the same fixed texts for every item.
TDOCatalogItem item(const QString& Id, const QString& Name, TItemFlags Flags = {}, qint64 Size = 0,
                    const QString& Parent = QString(), const QString& Shop = QString()) {
    TDOCatalogItem result;
    result.Identifier = Id;
    result.Name = Name;
    result.Description = Name + " description";
    result.Coverage = Name + " area";
    result.Region = "Region of " + Name;
    result.Content = "Content of " + Name;
    result.MapType = "Topo";
    result.Language = "Deutsch";
    result.Version = "1.0";
    result.Size = Size;
    result.ParentID = Parent;
    result.ShopURL = Shop;
    // InShop follows the shop address; a test that wants an address without the shop flag clears
    // InShop afterwards, as FillsEveryLevelFromCopies does.
    result.InShop = !Shop.isEmpty();
    result.OnDevice = Flags.OnDevice;
    result.OnSDCard = Flags.OnSDCard;
    result.OnPC = Flags.OnPC;
    result.OnLine = Flags.OnLine;
    result.OnLineUpdate = Flags.OnLineUpdate;
    result.OnDVD = Flags.OnDVD;
    return result;
}

// Flags with only OnPC set, which LocationMask turns into 4.
TItemFlags onPC() {
    TItemFlags flags;
    flags.OnPC = true;
    return flags;
}

// Holds the grids under test and helpers that read cells through each level's proxy, so every row
// number they take or return is in the filtered and sorted order the user sees.
class CatalogGrid : public testing::Test {
protected:
    // The program's own main window over the empty folder Program, shown at Size (an empty size: the
    // window's minimum). The custom navigation views must be registered while it lives.
    static std::unique_ptr<TFormMain> mainWindow(const TempFolder& Program, QSize Size) {
        TFormMainOptions options;
        options.ProgramFolder = Program.path();
        options.GraphicsFolder = GetGraphicsDirectory();
        options.PowerEvents = std::make_unique<TPowerEvents>(
            std::make_unique<TFakeSleepNotices>(std::make_shared<TFakeSleepNotices::TState>()));
        // EndEventLoop is given a lambda that does nothing, so whatever the window calls it for
        // has no effect in a test.
        options.EndEventLoop = [] {};
        auto window = std::make_unique<TFormMain>(std::move(options));
        // The window state is cleared before resizing, so that the requested size is the size the
        // window takes.
        window->setWindowState(Qt::WindowNoState);
        // An empty QSize, as mainWindow(program, {}) passes, falls back to the window's
        // minimumSize; AtTheSmallestWindowEveryLocationMarkShows expects that minimum to be 1024
        // by 800.
        window->resize(Size.isEmpty() ? window->minimumSize() : Size);
        window->show();
        return window;
    }

    void SetUp() override {
        // The language is loaded before the grids are built so their captions come out English;
        // TearDown deletes the TLanguage instance afterwards.
        LoadProgramLanguage("en");
        // NiceMock lets presenter calls that no test expects pass without warnings; tests that
        // care set EXPECT_CALL and verify it right after the action they check.
        Fake.Presenter = std::make_shared<testing::NiceMock<TMockPresenterMain>>();
        Face = CreateMainWindowGrids(Fake.Parts());
        // The cast reaches the concrete grids for the accessors the tests read (Tree, Model,
        // Proxy, GlyphState, Selection); the assertion stops the test if CreateMainWindowGrids
        // answered another type.
        Grids = dynamic_cast<TMainWindowGrids*>(Face.get());
        ASSERT_NE(Grids, nullptr);
        // Translating before showing gives captions and actions their English texts, which
        // DisplayTable and the hint checks compare against GetStrRes.
        TranslateComponent(&Fake.Form);
        Fake.Form.show();
        // Once the form is exposed, visualRect and header section positions hold real geometry,
        // which every simulated click below depends on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fake.Form));
    }
    void TearDown() override {
        // The grids go first, while the language instance still exists; only then is that instance
        // deleted.
        Face.reset();
        delete TLanguage::Instance();
    }

    // Each level has a view, a source model holding rows in record order, and a proxy that filters
    // and sorts them for the view.
    TCatalogTreeView* Tree(TCatalogGridLevelKind Level) const { return Grids->Tree(Level); }
    TCatalogGridModel* Model(TCatalogGridLevelKind Level) const { return Grids->Model(Level); }
    TCatalogGridProxy* Proxy(TCatalogGridLevelKind Level) const { return Grids->Proxy(Level); }
    QModelIndex ProxyIndex(TCatalogGridLevelKind Level, int Row, int Column,
                           const QModelIndex& Parent = QModelIndex()) const {
        // Row and Column are proxy coordinates: row 0 is the first row as shown, after filtering
        // and sorting.
        return Proxy(Level)->index(Row, Column, Parent);
    }
    QString Cell(TCatalogGridLevelKind Level, int Row, int Column, const QModelIndex& Parent = QModelIndex()) const {
        return ProxyIndex(Level, Row, Column, Parent).data().toString();
    }
    bool Ticked(TCatalogGridLevelKind Level, int Row, const QModelIndex& Parent = QModelIndex()) const {
        // Only Qt::Checked counts as ticked; an unchecked or partly checked state both answer
        // false.
        return ProxyIndex(Level, Row, GridColumnTick, Parent).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    void Click(TCatalogGridLevelKind Level, const QModelIndex& Index) {
        // Pending layout and paint events are handled first, so visualRect reflects the current
        // column widths.
        QApplication::processEvents();
        const QRect cell = Tree(Level)->visualRect(Index);
        // An empty rect means the cell is hidden or scrolled away, and a click at its centre would
        // land somewhere else, so the test stops here.
        ASSERT_FALSE(cell.isEmpty());
        // The click goes to the viewport, as a real mouse press does, so the view's own press
        // handling decides between ticking a row and opening a shop address.
        QTest::mouseClick(Tree(Level)->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // The same items in every level.
    void PopulateEveryLevel(const QList<TDOCatalogItem>& Data) {
        Grids->PopulateAvailableMaps(Data);
        Grids->PopulateSoftware(Data);
        Grids->PopulatePOIs(Data);
        Grids->PopulateTours(Data);
        Grids->PopulateAnnouncers(Data);
    }
    // A click on a column's caption, clear of its filter button, as a user sorts.
    void ClickHeader(TCatalogGridLevelKind Level, int Column) { ClickHeaderOf(Tree(Level), Column); }
    static void ClickHeaderOf(TCatalogTreeView* View, int Column) {
        QApplication::processEvents();
        QHeaderView* header = View->header();
        // The section must be shown and wider than 30 pixels, so the point 8 pixels in from its
        // left edge lands on the caption and well left of the filter button at its right end.
        ASSERT_FALSE(header->isSectionHidden(Column));
        ASSERT_GT(header->sectionSize(Column), 30);
        // sectionViewportPosition allows for horizontal scrolling, so the click hits the section
        // wherever the header is scrolled.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(Column) + 8, header->height() / 2));
    }
    // The identifiers of the level's rows as shown.
    QStringList Order(TCatalogGridLevelKind Level) const {
        QStringList ids;
        for (int i = 0; i < Proxy(Level)->rowCount(); ++i)
            ids << Cell(Level, i, GridColumnIdentifier);
        return ids;
    }
    QStringList Selection() {
        // The list starts with an entry GetSelection must not keep, so every comparison also
        // proves the selection replaces the list's contents instead of adding to them.
        QStringList selection{"stale"};
        Grids->GetSelection(selection);
        return selection;
    }

    // The window's parts built over the program's graphics folder; Fake.Form is the widget tree
    // the grids live in, and SetUp puts the mock presenter they report to into Fake.Presenter.
    TFakeMainWindowParts Fake{GetGraphicsDirectory()};
    // Owns the grids; Grids is a non-owning pointer to the same object and must not be used after
    // Face is reset in TearDown.
    std::unique_ptr<IMainWindowGrids> Face;
    TMainWindowGrids* Grids = nullptr;
};

QList<TDOCatalogItem> softwareList() {
    // Two software rows with components linked by ParentID: a1 and a2 under A, b1 under B, and x1,
    // which names A but comes after B; EdgeCases expects x1 to be dropped, so A ends with two
    // components, a1 on the PC and a2 with a shop address.
    return {item("A", "Alpha"),
            item("a1", "Part one", onPC(), 0, "A"),
            item("a2", "Part two", {}, 0, "A", "https://shop.example/a2"),
            item("B", "Beta"),
            item("b1", "Beta part", {}, 0, "B"),
            item("x1", "Stray part", {}, 0, "A")};
}

} // namespace

// Bits are disc 1, web 2, PC 4, card 8, device 16 and update 32; the update clears the web bit, so
// web with an update gives 32, not 34, and device, PC and web give 16 + 4 + 2 = 22.
TEST(LocationMask, EachBitOnceAndTheUpdateHidesTheWeb) {
    struct {
        const char* Case;
        TItemFlags Flags;
        int Mask;
    } const cases[] = {
        {"nowhere", {}, 0},
        {"web", {false, false, false, true, false, false}, 2},
        {"web with an update", {false, false, false, true, true, false}, 32},
        {"device, PC and web", {true, false, true, true, false, false}, 22},
        {"everywhere", {true, true, true, true, true, true}, 61},
        {"disc", {false, false, false, false, false, true}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocationMask(item("i", "n", c.Flags)), c.Mask) << c.Case;
}

// Paints one location cell of mask Mask on white and answers which 26-pixel slots got a mark.
static QVector<bool> markedSlots(TCatalogTreeView* Tree, int Mask, const QPixmap& Mark) {
    // A two-column model, identifier then location, so index (0, 1) is the location cell the
    // delegate paints.
    TCatalogGridModel model(
        {"v",
         {{"Identifier", nullptr, gckIdentifier, nullptr}, {"Location", nullptr, gckLocation, nullptr}},
         false,
         false});
    TDOCatalogItem source = item("i", "n");
    // The mask's bits are turned back into the item's flags, because the model is filled from
    // items, not from masks.
    source.OnLineUpdate = Mask & 32;
    source.OnDevice = Mask & 16;
    source.OnSDCard = Mask & 8;
    source.OnPC = Mask & 4;
    source.OnLine = Mask & 2;
    source.OnDVD = Mask & 1;
    model.Fill({source});
    // Mark images come from the graphics folder by the name pattern location_%1.png.
    const TImageList marks(GetGraphicsDirectory(), QStringLiteral("location_%1.png"));
    TCatalogGridDelegate delegate(&marks, 26, -1, 1);
    // 26 pixels high, the grid's row height, and 200 wide, more than the 2 + 6 × 26 = 158 pixels
    // that six 24-pixel marks with their gaps need.
    QImage image(200, 26, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.initFrom(Tree);
    option.rect = QRect(0, 0, 200, 26);
    // The selected state is removed so the background stays white and any other pixel colour comes
    // from a mark.
    option.state &= ~QStyle::State_Selected;
    delegate.paint(&painter, option, model.index(0, 1));
    painter.end();
    QVector<bool> result;
    for (int slot = 0; slot < 6; ++slot) {
        bool marked = false;
        // Slot n starts at 2 + n × (width + 2): with 24-pixel marks slot 0 covers x 2 to 25 and
        // slot 1 covers x 28 to 51; only rows 1 to 24 are scanned, leaving out the cell's top and
        // bottom pixel rows.
        for (int x = 2 + slot * (Mark.width() + 2); x < 2 + slot * (Mark.width() + 2) + Mark.width(); ++x)
            for (int y = 1; y < 25 && !marked; ++y)
                marked = image.pixelColor(x, y) != QColor(Qt::white);
        result << marked;
    }
    return result;
}

// The Part's edge cases, one row each.
TEST_F(CatalogGrid, EdgeCases) {
    const QPixmap mark = Fake.Location.Picture(0);
    // Every slot test assumes 24-pixel marks; checking this first makes a lost or resized image
    // fail here instead of as wrong slot patterns.
    ASSERT_EQ(mark.size(), QSize(24, 24)) << "the build draws the location marks";
    struct {
        const char* Case;
        std::function<void()> Check;
    } const cases[] = {
        {"web and update: mask 32, the update mark only",
         [&] {
             Grids->PopulateAvailableMaps({item("m", "Map", {false, false, false, true, true, false})});
             // Column 8 is the available-maps location column; the model reports mask 32, and the
             // painting shows a single mark, in the first slot.
             EXPECT_EQ(ProxyIndex(glMaps, 0, 8).data(TCatalogGridModel::MaskRole).toInt(), 32);
             EXPECT_EQ(markedSlots(Tree(glMaps), 32, mark), (QVector<bool>{true, false, false, false, false, false}));
         }},
        {"mask 0 draws an empty cell", [&] { EXPECT_EQ(markedSlots(Tree(glMaps), 0, mark), QVector<bool>(6, false)); }},
        {"device, PC and web: three marks 26 pixels apart",
         [&] {
             // Mask 22 has three bits set and draws three marks in slots 0 to 2: marks are packed
             // from the left, not placed by bit position.
             EXPECT_EQ(markedSlots(Tree(glMaps), 22, mark), (QVector<bool>{true, true, true, false, false, false}));
         }},
        {"every flag: as many marks as the location column keeps room for",
         [&] {
             TDOCatalogItem all = item("a", "All");
             all.OnDevice = all.OnSDCard = all.OnPC = all.OnLine = all.OnLineUpdate = all.OnDVD = true;
             const int mask = LocationMask(all);
             // With every flag set, the update hides the web bit, giving 61.
             EXPECT_EQ(mask, 32 + 16 + 8 + 4 + 1);
             const QVector<bool> marked = markedSlots(Tree(glMaps), mask, mark);
             // Masks 61 and 31 (the update cleared, so the web bit comes back as 16 + 8 + 4 + 2 +
             // 1) both have five bits set, and each must draw exactly MaxLocationMarks marks.
             EXPECT_EQ(marked.count(true), MaxLocationMarks);
             all.OnLineUpdate = false;
             EXPECT_EQ(markedSlots(Tree(glMaps), LocationMask(all), mark).count(true), MaxLocationMarks);
         }},
        {"a component of an earlier software row is dropped",
         [&] {
             // The late part a3 names A but comes after B; together with x1 it must not end up
             // under A, so A keeps a1 and a2 and B keeps b1.
             Grids->PopulateSoftware(softwareList() << item("a3", "Late part", {}, 0, "A"));
             const QModelIndex alpha = ProxyIndex(glSoftware, 0, 0);
             const QModelIndex beta = ProxyIndex(glSoftware, 1, 0);
             EXPECT_EQ(Proxy(glSoftware)->rowCount(alpha), 2) << "the stray and the late part are dropped";
             EXPECT_EQ(Proxy(glSoftware)->rowCount(beta), 1);
         }},
        {"an empty software list leaves the view empty",
         [&] {
             // An empty list must also clear the rows of the previous case.
             Grids->PopulateSoftware({});
             EXPECT_EQ(Proxy(glSoftware)->rowCount(), 0);
         }},
        {"sizes 0 and below show nothing, others two decimals",
         [&] {
             // After DisplayAvailableMaps the rows sort by name, Big, Negative, Zero, so row 0
             // holds the 3 GiB item; column 5 is the size column, and both 0 and -1 leave it
             // empty.
             Grids->PopulateAvailableMaps(
                 {item("z", "Zero", {}, 0), item("n", "Negative", {}, -1), item("g", "Big", {}, 3 * GiB)});
             Grids->DisplayAvailableMaps();
             EXPECT_EQ(Cell(glMaps, 0, 5), FormatByteSizeDecimals(3 * GiB, 2)) << "Big sorts first";
             EXPECT_FALSE(Cell(glMaps, 0, 5).isEmpty());
             EXPECT_EQ(Cell(glMaps, 1, 5), "");
             EXPECT_EQ(Cell(glMaps, 2, 5), "");
         }},
        {"after select all in a filtered view, clearing the filter shows unticked rows and glyph 11",
         [&] {
             Grids->PopulateInstalledMaps({item("1", "Alps"), item("2", "Baltic"), item("3", "alps")});
             Grids->DisplayInstalledMaps();
             // The column filter ignores case: "ALPS" keeps Alps and alps (rows 1 and 3) and hides
             // Baltic.
             Proxy(glMaps)->SetColumnFilter(2, "ALPS");
             ASSERT_EQ(Proxy(glMaps)->rowCount(), 2);
             // Select all ticks only the two rows the filter shows; removing the filter brings
             // Baltic back unticked, the glyph state moves from 10 to 11 and the selection stays 1
             // and 3.
             Fake.Form.findChild<QAction*>("acPopupSelectAll")->trigger();
             EXPECT_EQ(Grids->GlyphState(glMaps), 10);
             Proxy(glMaps)->SetColumnFilter(2, QString());
             EXPECT_EQ(Grids->GlyphState(glMaps), 11);
             EXPECT_EQ(Selection(), (QStringList{"1", "3"}));
         }},
        {"an item now only on the web gets mask 2; one on nothing but an update goes",
         [&] {
             Grids->PopulateInstalledMaps({item("1", "Alps", onPC()), item("2", "Baltic", onPC())});
             // UpdateItemAvailability finds rows by identifier and replaces their location flags:
             // map 1, now only on the web, keeps its row with mask 2, and map 2, with only the
             // update flag, leaves the installed list.
             Grids->UpdateItemAvailability(item("1", "", {false, false, false, true, false, false}));
             Grids->UpdateItemAvailability(item("2", "", {false, false, false, false, true, false}));
             ASSERT_EQ(Proxy(glMaps)->rowCount(), 1);
             EXPECT_EQ(ProxyIndex(glMaps, 0, 8).data(TCatalogGridModel::MaskRole).toInt(), 2);
         }},
        {"Space in a view with no rows does nothing",
         [&] {
             // With no rows there is no row for Space to tick, so SelectionChanged must not be
             // reported; the expectation is checked and cleared before the next case runs.
             Grids->PopulateInstalledMaps({});
             Grids->DisplayInstalledMaps();
             EXPECT_CALL(*Fake.Presenter, SelectionChanged()).Times(0);
             Tree(glMaps)->setFocus();
             QTest::keyClick(Tree(glMaps), Qt::Key_Space);
             testing::Mock::VerifyAndClearExpectations(Fake.Presenter.get());
         }},
    };
    // The cases share one fixture and run in table order, so each starts from the levels the
    // earlier cases left; those that depend on contents populate them first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        c.Check();
    }
}

// A click on any cell but the shop cell ticks, in every view; a shop click opens the address.
TEST_F(CatalogGrid, ClicksTickRowsAndShopCellsOpenTheirAddress) {
    // The address carries a query and markup characters, and ShowURL must receive it exactly as
    // given.
    const QString shop = "https://shop.example/item?x=<b>";
    struct {
        TCatalogGridLevelKind Level;
        std::function<void()> Display;
        int Shop;
    } const levels[] = {
        {glMaps, [&] { Grids->DisplayAvailableMaps(); }, 7},
        {glSoftware, [&] { Grids->DisplaySoftware(); }, 6},
        {glPOIs, [&] { Grids->DisplayPOIs(); }, 7},
        {glTours, [&] { Grids->DisplayTours(); }, 7},
        {glAnnouncers, [&] { Grids->DisplayAnnouncers(); }, 6},
    };
    // Item 1 has a shop address and item 2 none; both go into every level, where item 1 sorts to
    // row 0 by name.
    PopulateEveryLevel({item("1", "One", onPC(), 5, QString(), shop), item("2", "Two")});
    for (const auto& level : levels) {
        SCOPED_TRACE(level.Level);
        level.Display();
        // Available maps is used for the maps level because DisplayTable expects its shop column
        // shown and the installed maps' hidden.
        ASSERT_FALSE(Tree(level.Level)->isColumnHidden(level.Shop));
        EXPECT_EQ(Cell(level.Level, 0, level.Shop), "Buy");
        // A click on the Buy cell must call ShowURL once and tick nothing, so SelectionChanged is
        // expected zero times.
        EXPECT_CALL(*Fake.Presenter, ShowURL(shop)).Times(1);
        EXPECT_CALL(*Fake.Presenter, SelectionChanged()).Times(0);
        Click(level.Level, ProxyIndex(level.Level, 0, level.Shop));
        testing::Mock::VerifyAndClearExpectations(Fake.Presenter.get());
        EXPECT_FALSE(Ticked(level.Level, 0));
        bool ticked = false;
        // Every other column, the tick column included, toggles row 1 (item Two): the first click
        // ticks it, the next unticks it, and so on, each click reporting one SelectionChanged.
        for (int column = GridColumnTick; column < Model(level.Level)->columnCount(); ++column) {
            if (column == level.Shop)
                continue;
            EXPECT_CALL(*Fake.Presenter, SelectionChanged()).Times(1);
            Click(level.Level, ProxyIndex(level.Level, 1, column));
            testing::Mock::VerifyAndClearExpectations(Fake.Presenter.get());
            ticked = !ticked;
            EXPECT_EQ(Ticked(level.Level, 1), ticked) << "column " << column;
        }
    }
}

TEST_F(CatalogGrid, FillsEveryLevelFromCopies) {
    // The list lives on the heap so it can be freed right after populating, before anything is
    // read back.
    auto data = std::make_unique<QList<TDOCatalogItem>>();
    *data << item("S", "Suite", onPC(), 3 * GiB, QString(), "https://shop.example/s")
          << item("c", "Comp", {}, 0, "S", "https://shop.example/c");
    (*data)[0].IsCompatible = true;
    (*data)[0].InShop = false;
    PopulateEveryLevel(*data);
    // The presenter frees its list: the grid keeps its own copies.
    data.reset();
    // Displaying software opens its last top-level row; the other levels are only read through
    // their proxies.
    Grids->DisplaySoftware();
    struct {
        TCatalogGridLevelKind Level;
        QStringList Texts; // from position 2 to the end, first row
    } const levels[] = {
        {glMaps, {"Suite", "Suite area", "Topo", FormatByteSizeDecimals(3 * GiB, 2), "1.0", "", "", "Yes"}},
        {glSoftware, {"Suite", "Suite description", FormatByteSizeDecimals(3 * GiB, 2), "1.0", "", "", "Yes"}},
        {glPOIs,
         {"Suite", "Suite description", "Suite area", FormatByteSizeDecimals(3 * GiB, 2), "1.0", "", "", "Yes"}},
        {glTours,
         {"Suite", "Region of Suite", "Content of Suite", FormatByteSizeDecimals(3 * GiB, 2), "1.0", "", "", "Yes"}},
        {glAnnouncers, {"Suite", "Deutsch", FormatByteSizeDecimals(3 * GiB, 2), "1.0", "", "", "Yes"}},
    };
    for (const auto& level : levels) {
        SCOPED_TRACE(level.Level);
        const bool software = level.Level == glSoftware;
        // In software, c is a component of S, so one top-level row; every other level lists both
        // items as rows.
        ASSERT_EQ(Proxy(level.Level)->rowCount(), software ? 1 : 2);
        QStringList texts;
        for (int column = 2; column < Model(level.Level)->columnCount(); ++column)
            texts << Cell(level.Level, 0, column);
        EXPECT_EQ(texts, level.Texts);
        // Suite is only on the PC, so its location mask is 4 in every level.
        EXPECT_EQ(ProxyIndex(level.Level, 0, Model(level.Level)->ColumnOf(gckLocation))
                      .data(TCatalogGridModel::MaskRole)
                      .toInt(),
                  4);
        const QModelIndex second =
            software ? ProxyIndex(glSoftware, 0, 0, ProxyIndex(glSoftware, 0, 0)) : ProxyIndex(level.Level, 1, 0);
        const QModelIndex shop = second.siblingAtColumn(Model(level.Level)->ColumnOf(gckShop));
        // c's shop cell reads Buy with its address under ShopURLRole, and as an item not marked
        // compatible it reads No.
        EXPECT_EQ(shop.data().toString(), "Buy");
        EXPECT_EQ(shop.data(TCatalogGridModel::ShopURLRole).toString(), "https://shop.example/c");
        EXPECT_EQ(second.siblingAtColumn(Model(level.Level)->ColumnOf(gckCompatible)).data().toString(), "No");
    }
    EXPECT_TRUE(Tree(glSoftware)->isExpanded(ProxyIndex(glSoftware, 0, 0))) << "the last software row opens";
    EXPECT_FALSE(Tree(glSoftware)->isColumnHidden(6)) << "an expanded component has a shop address";
}

TEST_F(CatalogGrid, SelectionInRecordOrderWithFilteredRowsAndComponents) {
    Grids->PopulateSoftware(softwareList());
    Grids->DisplaySoftware();
    // Ticks go straight to the source model out of order, B, b1, a2 and finally A; Rows() is
    // record order, so Rows()[1] is B, and Rows()[0]->Components[1] is a2.
    Model(glSoftware)->SetTicked(Model(glSoftware)->Rows()[1].get(), true);
    Model(glSoftware)->SetTicked(Model(glSoftware)->Rows()[1]->Components[0].get(), true);
    Model(glSoftware)->SetTicked(Model(glSoftware)->Rows()[0]->Components[1].get(), true);
    Model(glSoftware)->SetTicked(Model(glSoftware)->Rows()[0].get(), true);
    // The filter hides B, yet the expected selection still holds B and b1: GetSelection reports
    // every ticked row of the level in record order, each parent before its components, whatever
    // the proxy shows.
    Proxy(glSoftware)->SetColumnFilter(2, "alpha");
    ASSERT_EQ(Proxy(glSoftware)->rowCount(), 1);
    EXPECT_EQ(Selection(), (QStringList{"A", "a2", "B", "b1"}));

    // Identifiers not in the level are ignored, and an empty list unticks nothing.
    Grids->UnselectItems({"a2", "B", "unknown"});
    EXPECT_EQ(Selection(), (QStringList{"A", "b1"}));
    Grids->UnselectItems({});
    EXPECT_EQ(Selection(), (QStringList{"A", "b1"}));

    Grids->HideCatalogItems();
    EXPECT_EQ(Selection(), QStringList()) << "no active level";
}

TEST_F(CatalogGrid, SortsBySizeAndFoldedNamesThenLocation) {
    TItemFlags web;
    web.OnLine = true;
    // Locations are 1 PC (4), 2 none (0), 3 web (2), 4 PC (4) and 5 PC (4); sizes are 900 MiB for
    // 1, 1.5 GiB for 2 and 0 for the rest.
    Grids->PopulateAvailableMaps({item("1", "beta", onPC(), 900LL * 1024 * 1024), item("2", "Alpha", {}, GiB * 3 / 2),
                                  item("3", "alpha", web, 0), item("4", "Gamma", onPC(), 0),
                                  item("5", "ALPHA", onPC(), 0)});
    Grids->DisplayAvailableMaps();
    // Equal names ordered by location ascending (0, 2, 4), then record order.
    EXPECT_EQ(Order(glMaps), (QStringList{"2", "3", "5", "1", "4"}));
    // Column 5 is size: the three zero sizes tie, location puts 3 (2) before 4 and 5 (both 4) and
    // record order puts 4 before 5; 900 MiB sorts below 1.5 GiB by number, not by its formatted
    // text.
    ClickHeader(glMaps, 5);
    EXPECT_EQ(Order(glMaps), (QStringList{"3", "4", "5", "1", "2"})) << "sizes by number, ties by location";
    ClickHeader(glMaps, 5);
    EXPECT_EQ(Order(glMaps), (QStringList{"2", "1", "3", "4", "5"})) << "descending; ties still by location ascending";
    // A click on the tick column leaves the descending size order and its ties in place.
    ClickHeader(glMaps, GridColumnTick);
    EXPECT_EQ(Order(glMaps), (QStringList{"2", "1", "3", "4", "5"})) << "the tick column never sorts";
}

// A click on a caption sorts by that column ascending with the mark on it, the next click on it
// reverses, another column starts ascending again; in every view.
TEST_F(CatalogGrid, HeaderClicksSortInEveryViewAndTheSecondReverses) {
    struct {
        TCatalogGridLevelKind Level;
        std::function<void()> Display;
        // Text holds b, C and a for items 1, 2 and 3, Size holds 20, 30 and 10; each level has its
        // own column numbers for these.
        int Text; // a text column other than the designed sorting column
        int Size;
    } const levels[] = {
        {glMaps, [&] { Grids->DisplayInstalledMaps(); }, 3, 5},
        {glSoftware, [&] { Grids->DisplaySoftware(); }, 3, 4},
        {glPOIs, [&] { Grids->DisplayPOIs(); }, 4, 5},
        {glTours, [&] { Grids->DisplayTours(); }, 3, 5},
        {glAnnouncers, [&] { Grids->DisplayAnnouncers(); }, 3, 4},
    };
    // Names, descriptions, areas and sizes each order the rows differently.
    QList<TDOCatalogItem> data{item("1", "Cirque", {}, 20), item("2", "alpine", {}, 30), item("3", "Bergen", {}, 10)};
    // Every text column but the name gets b, C, a, so ascending gives 3, 1, 2 only if case is
    // ignored (a, b, C); sizes 10, 20, 30 give the same order, and the names alpine, Bergen,
    // Cirque give 2, 3, 1.
    const QStringList texts{"b", "C", "a"};
    for (int i = 0; i < data.size(); ++i) {
        data[i].Description = data[i].Coverage = data[i].Region = data[i].Language = texts[i];
    }
    PopulateEveryLevel(data);
    for (const auto& level : levels) {
        SCOPED_TRACE(level.Level);
        level.Display();
        QHeaderView* header = Tree(level.Level)->header();
        // Writes the header's indicator as "section order", or "none" when it is hidden, so a
        // single comparison checks both.
        const auto mark = [header] {
            return header->isSortIndicatorShown()
                       ? QString("%1 %2").arg(header->sortIndicatorSection()).arg(int(header->sortIndicatorOrder()))
                       : QString("none");
        };
        ClickHeader(level.Level, level.Text);
        EXPECT_EQ(Order(level.Level), (QStringList{"3", "1", "2"}));
        EXPECT_EQ(mark(), QString("%1 %2").arg(level.Text).arg(int(Qt::AscendingOrder)));
        ClickHeader(level.Level, level.Text);
        EXPECT_EQ(Order(level.Level), (QStringList{"2", "1", "3"})) << "the second click reverses";
        EXPECT_EQ(mark(), QString("%1 %2").arg(level.Text).arg(int(Qt::DescendingOrder)));
        ClickHeader(level.Level, level.Size);
        EXPECT_EQ(Order(level.Level), (QStringList{"3", "1", "2"})) << "a new column starts ascending";
        EXPECT_EQ(mark(), QString("%1 %2").arg(level.Size).arg(int(Qt::AscendingOrder)));
        // Column 2 is the name: ascending alpine, Bergen, Cirque, then Cirque, Bergen, alpine
        // after the second click.
        ClickHeader(level.Level, 2);
        EXPECT_EQ(Order(level.Level), (QStringList{"2", "3", "1"}));
        ClickHeader(level.Level, 2);
        EXPECT_EQ(Order(level.Level), (QStringList{"1", "3", "2"}));
        EXPECT_EQ(mark(), QString("2 %1").arg(int(Qt::DescendingOrder)));
        // Showing the view again sets its designed sorting first.
        level.Display();
        // Software shows no indicator and returns to record order 1, 2, 3; every other level
        // returns to the name column ascending.
        EXPECT_EQ(mark(), level.Level == glSoftware ? QString("none") : QString("2 %1").arg(int(Qt::AscendingOrder)));
        EXPECT_EQ(Order(level.Level),
                  level.Level == glSoftware ? (QStringList{"1", "2", "3"}) : (QStringList{"2", "3", "1"}));
    }
}

// The components under a software row follow the user's sorting column too, with their designed
// key (location ascending) deciding ties; before any click they show in that designed order.
TEST_F(CatalogGrid, HeaderClicksSortTheComponentsByTheColumnThenLocation) {
    TItemFlags web;
    web.OnLine = true;
    // Locations 4, 2, 0, 0; names with a tie ignoring case; sizes all different.
    Grids->PopulateSoftware({item("S", "Suite"), item("c1", "Charlie", onPC(), 30, "S"),
                             item("c2", "alpha", web, 10, "S"), item("c3", "Bravo", {}, 20, "S"),
                             item("c4", "Alpha", {}, 40, "S")});
    Grids->DisplaySoftware();
    const QModelIndex suite = ProxyIndex(glSoftware, 0, 0);
    // The suite is expanded so its components have rows in the view while the header is clicked.
    Tree(glSoftware)->expand(suite);
    // Reads the children of the proxy's first row, so their order is the proxy's sorted order.
    const auto components = [&] {
        QStringList ids;
        const QModelIndex parent = ProxyIndex(glSoftware, 0, 0);
        for (int i = 0; i < Proxy(glSoftware)->rowCount(parent); ++i)
            ids << Cell(glSoftware, i, GridColumnIdentifier, parent);
        return ids;
    };
    EXPECT_EQ(components(), (QStringList{"c3", "c4", "c2", "c1"})) << "by location, then record order";
    // By name, alpha and Alpha tie and location (c4 0, c2 2) puts c4 first, then Bravo and
    // Charlie; reversed, Charlie and Bravo lead and the tie keeps c4 before c2; by size 10, 20,
    // 30, 40 gives c2, c3, c1, c4; column 7 is location.
    const struct {
        int Column;
        QStringList Order;
        const char* Why;
    } clicks[] = {
        {2, {"c4", "c2", "c3", "c1"}, "by name; the two alphas by location"},
        {2, {"c1", "c3", "c4", "c2"}, "the second click reverses; ties stay by location ascending"},
        {4, {"c2", "c3", "c1", "c4"}, "by size"},
        {7, {"c3", "c4", "c2", "c1"}, "by location"},
    };
    for (const auto& click : clicks) {
        ClickHeader(glSoftware, click.Column);
        EXPECT_EQ(components(), click.Order) << click.Why;
    }
}

// The grids of the program's own window answer a user's clicks on their captions.
TEST_F(CatalogGrid, HeaderClicksSortInTheMainWindow) {
    RegisterCustomNavBarViews();
    // Declared before the window, the guard unregisters the views after the window is destroyed,
    // also when an assertion returns early.
    const auto unregister = qScopeGuard([] { UnregisterCustomNavBarViews(); });
    const TempFolder program;
    const std::unique_ptr<TFormMain> shown = mainWindow(program, QSize(1024, 800));
    TFormMain& window = *shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // window.Grids() answers the interface; the cast reaches the same accessors the fixture uses.
    auto* grids = dynamic_cast<TMainWindowGrids*>(window.Grids());
    ASSERT_NE(grids, nullptr);
    window.PopulateAvailableMaps(
        {item("1", "Cirque", {}, 20), item("2", "alpine", {}, 30), item("3", "Bergen", {}, 10)});
    window.DisplayAvailableMaps();
    TCatalogTreeView* tree = grids->Tree(glMaps);
    ASSERT_TRUE(tree->isVisible());
    // Reads whatever model the window installed on the tree, so the order is exactly what the
    // window shows.
    const auto order = [tree] {
        QStringList ids;
        for (int i = 0; i < tree->model()->rowCount(); ++i)
            ids << tree->model()->index(i, GridColumnIdentifier).data().toString();
        return ids;
    };
    // Before any click the maps sort by name (alpine, Bergen, Cirque); column 5 is size, 10, 20,
    // 30 ascending and then reversed.
    EXPECT_EQ(order(), (QStringList{"2", "3", "1"}));
    ClickHeaderOf(tree, 5);
    EXPECT_EQ(order(), (QStringList{"3", "1", "2"}));
    ClickHeaderOf(tree, 5);
    EXPECT_EQ(order(), (QStringList{"2", "1", "3"}));
    EXPECT_EQ(tree->header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

// At the window's own minimum size, in the views with the most columns, an item on the device, the
// card, the PC, a disc and the web shows all its location marks whole, inside the grid; the text
// columns give way.
TEST_F(CatalogGrid, AtTheSmallestWindowEveryLocationMarkShows) {
    RegisterCustomNavBarViews();
    const auto unregister = qScopeGuard([] { UnregisterCustomNavBarViews(); });
    const TempFolder program;
    const std::unique_ptr<TFormMain> shown = mainWindow(program, {});
    TFormMain& window = *shown;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.size(), QSize(1024, 800));
    auto* grids = dynamic_cast<TMainWindowGrids*>(window.Grids());
    ASSERT_NE(grids, nullptr);
    TItemFlags everywhere;
    // Every flag but the update, so the web bit stays set and the mask is 16 + 8 + 4 + 2 + 1 = 31,
    // five marks.
    everywhere.OnDevice = everywhere.OnSDCard = everywhere.OnPC = everywhere.OnLine = everywhere.OnDVD = true;
    const QList<TDOCatalogItem> items{
        item("1", "Topographic map of the Eastern Alps", everywhere, GiB, {}, "https://shop.x/1"),
        item("2", "Zugspitze", onPC(), GiB)};
    window.PopulateAvailableMaps(items);
    window.PopulatePOIs(items);
    window.PopulateTours(items);
    // POI descriptions and the compatibility column are switched on, so each view carries all the
    // columns it can show.
    window.EnablePOIDescription(true);
    window.EnableCompatibilityDisplay(true);
    const struct {
        const char* View;
        std::function<void()> Display;
        TCatalogGridLevelKind Level;
        int LocationColumn;
    } views[] = {
        {"available maps", [&] { window.DisplayAvailableMaps(); }, glMaps, 8},
        {"points of interest", [&] { window.DisplayPOIs(); }, glPOIs, 8},
        {"tours", [&] { window.DisplayTours(); }, glTours, 8},
    };
    const QPixmap mark = TImageList(GetGraphicsDirectory(), QStringLiteral("location_%1.png")).Picture(0);
    ASSERT_EQ(mark.width(), 24);
    for (const auto& v : views) {
        SCOPED_TRACE(v.View);
        v.Display();
        QCoreApplication::processEvents();
        TCatalogTreeView* tree = grids->Tree(v.Level);
        ASSERT_TRUE(tree->isVisible());
        // Column 7, left of the location column, is the shop column, shown because item 1 has an
        // address.
        ASSERT_FALSE(tree->isColumnHidden(v.LocationColumn - 1)) << "the shop column is shown";
        const QModelIndex cell = grids->Proxy(v.Level)->index(0, v.LocationColumn);
        ASSERT_EQ(cell.data(TCatalogGridModel::MaskRole).toInt(), 31);
        // The cell's margin of 2 and five marks, 2 pixels apart.
        const QRect rect = tree->visualRect(cell);
        // Five marks need 2 + 5 × 26 = 132 pixels: the cell must be that wide and those pixels
        // must lie wholly inside the viewport, with no horizontal scroll bar needed.
        EXPECT_GE(rect.width(), 2 + 5 * (mark.width() + 2));
        EXPECT_GE(rect.left(), 0);
        EXPECT_LE(rect.left() + 2 + 5 * (mark.width() + 2), tree->viewport()->width());
        EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
    }
}

TEST_F(CatalogGrid, NamesAndFilterListsInTheReadersOrder) {
    const QStringList names{"Zillertal", "öztal",  "Écrins",    "eiger",   "Alpen",
                            "Ötscher",   "ecrins", "Gipfel 10", "Gipfel 9"};
    // Case and accents fold, unaccented ecrins sorts before Écrins, and digit runs compare by
    // value, so Gipfel 9 precedes Gipfel 10.
    const QStringList expected{"Alpen",     "ecrins",  "Écrins", "eiger",    "Gipfel 9",
                               "Gipfel 10", "Ötscher", "öztal",  "Zillertal"};
    // German and French must give this same order for these names.
    for (const char* code : {"DE", "FR"}) {
        TLanguage::Instance()->SetLanguageID(QLatin1String(code));
        QList<TDOCatalogItem> items;
        for (const QString& name : names)
            items << item(QString::number(items.size()), name);
        Grids->PopulateInstalledMaps(items);
        Grids->DisplayInstalledMaps();
        QStringList shown;
        for (int i = 0; i < Proxy(glMaps)->rowCount(); ++i)
            shown << Cell(glMaps, i, 2);
        EXPECT_EQ(shown, expected) << code;
        // The filter list offers column 2's distinct values in that same order; ecrins and Écrins
        // stay two entries, unlike names that differ only in case in the filter-list tests.
        QStringList listed = Proxy(glMaps)->DistinctValues(2);
        EXPECT_EQ(listed, expected) << code;
    }
}

// Whatever the language, a text column shows its rows in CompareForPeople's order both ways, equal
// texts in record order; after the language changed, the same rows sort by the new language.
TEST_F(CatalogGrid, TextColumnsSortExactlyAsCompareForPeople) {
    const QStringList names{"Zillertal",
                            "öztal",
                            "Écrins",
                            "eiger",
                            "Alpen",
                            "Ötscher",
                            "ecrins",
                            "ECRINS",
                            "Ecrins",
                            "Gipfel 10",
                            "Gipfel 9",
                            "gipfel 9",
                            "Gipfel 09",
                            "Gipfel 9a",
                            "9 Seen",
                            "10 Seen",
                            "Straße",
                            "STRASSE",
                            "strasse",
                            "Ærø",
                            "aero",
                            "Øst",
                            "ost",
                            "île",
                            "Ile",
                            "",
                            "Łódź",
                            "Lodz",
                            "İstanbul",
                            "istanbul",
                            "Ａlpen",
                            "a-b",
                            "ab",
                            "a b",
                            "Σίσυφος",
                            "σίσυφος",
                            "Åre",
                            "Zürich",
                            "zurich",
                            "ñandú",
                            "nandu",
                            "Œuvre",
                            "Berg\u00ADhütte",
                            "Berghütte"};
    QList<TDOCatalogItem> items;
    for (const QString& name : names)
        items << item(QString::number(items.size()), name);
    // The rows are filled once; each language below sorts these same rows again.
    Grids->PopulateInstalledMaps(items);
    // Without a language code the collation is the default locale's: the C locale, which has no
    // rules of its own.
    QLocale::setDefault(QLocale::c());
    // The scope guard puts the system locale back as default even if an assertion returns early.
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    const auto shown = [this] {
        QStringList texts;
        for (int i = 0; i < Proxy(glMaps)->rowCount(); ++i)
            texts << Cell(glMaps, i, 2);
        return texts;
    };
    // DE comes twice and the empty code once, so the rows are sorted again after every change of
    // language, including a change back.
    for (const char* code : {"DE", "", "EN", "FR", "SV", "NL", "DE"}) {
        SCOPED_TRACE(code);
        TLanguage::Instance()->SetLanguageID(QLatin1String(code));
        // The expected orders come from std::stable_sort with CompareForPeople, so equal texts
        // keep record order both ways; where ties exist, descending is not ascending reversed.
        QStringList ascending = names;
        std::stable_sort(ascending.begin(), ascending.end(),
                         [](const QString& A, const QString& B) { return CompareForPeople(A, B) < 0; });
        QStringList descending = names;
        std::stable_sort(descending.begin(), descending.end(),
                         [](const QString& A, const QString& B) { return CompareForPeople(A, B) > 0; });
        // Ascending again from the last language's descending order: a new sort of the same rows.
        Grids->DisplayInstalledMaps();
        // DisplayInstalledMaps sorts the name column ascending; one click on column 2 turns it
        // descending.
        EXPECT_EQ(shown(), ascending);
        ClickHeader(glMaps, 2);
        EXPECT_EQ(shown(), descending);
    }
}

TEST_F(CatalogGrid, DisplayTable) {
    // The menu's view buttons, as the action part makes them.
    auto* group = new QActionGroup(&Fake.Form);
    group->setExclusive(true);
    for (const char* name : {"dxBarButtonViewInstalledMaps", "dxBarButtonViewAvailableMaps", "dxBarButtonViewAddMaps",
                             "dxBarButtonViewPOIs", "dxBarButtonViewTours", "dxBarButtonViewAnnouncer",
                             "dxBarButtonViewSoftware", "dxBarButtonViewGpxManager", "dxBarButtonViewGeneralSettings",
                             "dxBarButtonViewNetworkSettings", "dxBarButtonViewShopSettings"}) {
        auto* action = new QAction(&Fake.Form);
        action->setObjectName(name);
        action->setCheckable(true);
        group->addAction(action);
    }
    // Only POIs get a shop address, on item 2; the other levels get none.
    const QList<TDOCatalogItem> noShop{item("1", "b"), item("2", "a")};
    Grids->PopulateInstalledMaps(noShop);
    Grids->PopulatePOIs({item("1", "b"), item("2", "a", {}, 0, QString(), "https://shop.example/p")});
    Grids->PopulateTours(noShop);
    Grids->PopulateAnnouncers(noShop);
    Grids->PopulateSoftware(noShop);
    TFrameMenuSidebar* bar = Fake.Sidebar;
    struct {
        const char* Case;
        std::function<void()> Display;
        const char* CaptionKey;
        // Level is compared as an int, so -1 can stand for the settings pages, which hide the
        // grid.
        int Level; // -1: grid hidden
        bool ShopShown;
        TNavBarGroup* Group;
        TNavBarItem* Link;
        const char* Button;
        bool PanelShown;
    } const displays[] = {
        {"installed", [&] { Grids->DisplayInstalledMaps(); }, "String_Content_Panel_Caption_Installed_Maps", glMaps,
         false, bar->dxNavBarMenuGroupMaps, bar->dxNavBarMenuItemMapsInstalled, "dxBarButtonViewInstalledMaps", true},
        {"available", [&] { Grids->DisplayAvailableMaps(); }, "String_Content_Panel_Caption_Available_Maps", glMaps,
         true, bar->dxNavBarMenuGroupMaps, bar->dxNavBarMenuItemMapsInstalled, "dxBarButtonViewAvailableMaps", true},
        {"add maps", [&] { Grids->DisplayAdditionalMaps(); }, "String_Content_Panel_Caption_Add_Maps", glMaps, false,
         bar->dxNavBarMenuGroupMaps, bar->dxNavBarMenuItemMapsAdditional, "dxBarButtonViewAddMaps", true},
        {"settings", [&] { Grids->DisplaySettings(); }, "String_Content_Panel_Caption_General_Settings", -1, false,
         bar->dxNavBarMenuGroupSettings, bar->dxNavBarMenuItemSettingsStandard, "dxBarButtonViewGeneralSettings",
         false},
        {"POIs", [&] { Grids->DisplayPOIs(); }, "String_Content_Panel_Caption_POIs", glPOIs, true,
         bar->dxNavBarMenuGroupPOIs, nullptr, "dxBarButtonViewPOIs", true},
        {"announcers keep the side bar", [&] { Grids->DisplayAnnouncers(); }, "String_Content_Panel_Caption_Announcer",
         glAnnouncers, false, bar->dxNavBarMenuGroupPOIs, nullptr, "dxBarButtonViewAnnouncer", true},
        {"tours", [&] { Grids->DisplayTours(); }, "String_Content_Panel_Caption_Tours", glTours, false,
         bar->dxNavBarMenuGroupTours, nullptr, "dxBarButtonViewTours", true},
        {"network", [&] { Grids->DisplayNetworkSettings(); }, "String_Content_Panel_Caption_Network_Settings", -1,
         false, bar->dxNavBarMenuGroupSettings, bar->dxNavBarMenuItemSettingsNetwork, "dxBarButtonViewNetworkSettings",
         false},
        {"shop settings keep the link", [&] { Grids->DisplayShopSettings(); },
         "String_Content_Panel_Caption_Shop_Settings", -1, false, bar->dxNavBarMenuGroupSettings,
         bar->dxNavBarMenuItemSettingsNetwork, "dxBarButtonViewShopSettings", false},
        {"software", [&] { Grids->DisplaySoftware(); }, "String_Content_Panel_Caption_Software", glSoftware, false,
         bar->dxNavBarMenuGroupSoftware, nullptr, "dxBarButtonViewSoftware", true},
        {"GPX manager", [&] { Grids->DisplayGPXManager(); }, "String_Content_Panel_Caption_GPX_Manager", -1, false,
         bar->dxNavBarMenuGroupGpxManager, nullptr, "dxBarButtonViewGpxManager", true},
    };
    for (const auto& d : displays) {
        SCOPED_TRACE(d.Case);
        d.Display();
        // The caption must equal the string resource named in the table and must not be empty, so
        // an unknown resource name fails here.
        EXPECT_EQ(Fake.GridCaption->text(), TLanguage::Instance()->GetStrRes(d.CaptionKey));
        EXPECT_FALSE(Fake.GridCaption->text().isEmpty());
        EXPECT_EQ(Grids->Grid()->isVisible(), d.Level >= 0);
        if (d.Level >= 0) {
            EXPECT_EQ(Grids->ActiveLevel(), d.Level);
            auto* tree = Tree(static_cast<TCatalogGridLevelKind>(d.Level));
            // The grid is a stacked widget whose current page must be the active level's tree.
            EXPECT_EQ(static_cast<QStackedWidget*>(Grids->Grid())->currentWidget(), tree);
            // The shop column is expected shown for available maps, although no map here has an
            // address, and for POIs, where item 2 has one; it is expected hidden for the other
            // levels.
            EXPECT_EQ(!tree->isColumnHidden(Model(static_cast<TCatalogGridLevelKind>(d.Level))->ColumnOf(gckShop)),
                      d.ShopShown);
            // With names b then a, sorted levels show a in row 0 while software keeps record order
            // and shows b.
            EXPECT_EQ(Cell(static_cast<TCatalogGridLevelKind>(d.Level), 0, 2), d.Level == glSoftware ? "b" : "a")
                << "sorted by the first text column; software keeps record order";
            EXPECT_EQ(Grids->GlyphState(static_cast<TCatalogGridLevelKind>(d.Level)), 11);
        }
        // The side bar's active group follows the view; only that group is expanded, and only when
        // it has links.
        EXPECT_EQ(bar->dxNavBarMenu->ActiveGroup(), d.Group);
        if (d.Link) {
            EXPECT_EQ(d.Group->SelectedLink(), d.Link);
        }
        for (TNavBarGroup* g : bar->dxNavBarMenu->Groups())
            EXPECT_EQ(g->Expanded(), g == d.Group && !g->Links().isEmpty());
        EXPECT_TRUE(Fake.Form.findChild<QAction*>(d.Button)->isChecked());
        // The action panel is expected hidden only for the general, network and shop settings
        // pages.
        EXPECT_EQ(Fake.PanelActions->isVisibleTo(&Fake.Form), d.PanelShown);
    }
    EXPECT_EQ(Grids->ActiveLevel(), glSoftware) << "the GPX manager hides the grid but keeps its level";
    Grids->DisplaySettings();
    EXPECT_FALSE(Grids->HasActiveLevel()) << "the settings pages drop it";

    // A disabled view action leaves everything but the finish alone.
    Grids->DisplayInstalledMaps();
    // With acViewGpxManager disabled, DisplayGPXManager must leave the installed-maps caption and
    // grid as they are.
    Fake.Form.findChild<QAction*>("acViewGpxManager")->setEnabled(false);
    // The client area is first given some other size, so the checks below prove it is laid out
    // again: 36 pixels shorter than its parent, with the action panel's bottom on its last pixel
    // row.
    Fake.PanelClientArea->resize(540, 300);
    Grids->DisplayGPXManager();
    EXPECT_EQ(Fake.GridCaption->text(),
              TLanguage::Instance()->GetStrRes("String_Content_Panel_Caption_Installed_Maps"));
    EXPECT_TRUE(Grids->Grid()->isVisible());
    EXPECT_EQ(Fake.PanelClientArea->height(), Fake.PanelClientArea->parentWidget()->height() - 36)
        << "the client area fills its panel";
    EXPECT_EQ(Fake.PanelActions->geometry().bottom(), Fake.PanelClientArea->height() - 1);
}

TEST_F(CatalogGrid, AFocusedComponentSelectsOnlyItsSiblings) {
    Grids->PopulateSoftware(softwareList());
    Grids->DisplaySoftware();
    const QModelIndex alpha = ProxyIndex(glSoftware, 0, 0);
    Tree(glSoftware)->expand(alpha);
    // The current cell is a2, row 1 under A, so select all applies to A's components only.
    Tree(glSoftware)->setCurrentIndex(ProxyIndex(glSoftware, 1, 2, alpha));
    // Three changes are reported: select all among the components, select all among the top rows,
    // and select none.
    EXPECT_CALL(*Fake.Presenter, SelectionChanged()).Times(3);
    Fake.Form.findChild<QAction*>("acPopupSelectAll")->trigger();
    EXPECT_EQ(Selection(), (QStringList{"a1", "a2"}));
    EXPECT_EQ(Grids->GlyphState(glSoftware), 11) << "the software rows' glyph is not the components'";

    // With the current cell on B, a top row, select all ticks A and B; a1 and a2 keep their ticks,
    // so the selection lists all four in record order.
    Tree(glSoftware)->setCurrentIndex(ProxyIndex(glSoftware, 1, 2));
    Fake.Form.findChild<QAction*>("acPopupSelectAll")->trigger();
    EXPECT_EQ(Selection(), (QStringList{"A", "a1", "a2", "B"}));
    EXPECT_EQ(Grids->GlyphState(glSoftware), 10);
    // Select none on the top rows unticks A and B only; the components stay ticked.
    Fake.Form.findChild<QAction*>("acPopupSelectNone")->trigger();
    EXPECT_EQ(Selection(), (QStringList{"a1", "a2"}));
}

TEST_F(CatalogGrid, KeysTickTheFocusedRowOnlyAndNeverExtendTheSelection) {
    Grids->PopulateInstalledMaps({item("1", "a"), item("2", "b"), item("3", "c")});
    Grids->DisplayInstalledMaps();
    TCatalogTreeView* tree = Tree(glMaps);
    tree->setFocus();
    tree->setCurrentIndex(ProxyIndex(glMaps, 0, 2));
    // Three changes are reported in all, leaving only the first row (identifier 1) ticked after
    // the second was ticked and unticked along the way.
    EXPECT_CALL(*Fake.Presenter, SelectionChanged()).Times(3);
    // Shift+Down moves the current row but keeps exactly one row selected.
    QTest::keyClick(tree, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(tree->currentIndex().row(), 1);
    EXPECT_EQ(tree->selectionModel()->selectedRows().size(), 1);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(tree->selectionModel()->selectedRows().size(), 1) << "Space never toggles the selection";
    QTest::keyClick(tree, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(tree->currentIndex().row(), 2);
    EXPECT_EQ(tree->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(Selection(), (QStringList{"1"})) << "the second row was ticked, then unticked";
    // With no row selected nothing is ticked.
    tree->selectionModel()->clearSelection();
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(Selection(), (QStringList{"1"}));
}

TEST_F(CatalogGrid, FitsToFewAndManyRows) {
    const int rowHeight = Grids->RowHeight();
    // Grid height is rows × row height + 24 + twice the frame width: 3 rows with a frame width of
    // 1 give 78 + 24 + 2 = 104, and an empty list still reserves one row.
    EXPECT_EQ(rowHeight, 26) << "the 24-pixel marks + 2";
    QWidget* panel = Fake.PanelClientArea->parentWidget();
    struct {
        int Rows;
        int Expected; // -1: all the room
    } const cases[] = {{0, 1}, {3, 3}, {200, -1}};
    for (const auto& c : cases) {
        QList<TDOCatalogItem> data;
        for (int i = 0; i < c.Rows; ++i)
            data << item(QString::number(i), QString::number(i));
        Grids->PopulateInstalledMaps(data);
        Grids->DisplayInstalledMaps();
        const int frame = 2 * Tree(glMaps)->frameWidth();
        // The room is what the panel offers below the client area's top, less the action panel's
        // height.
        const int room = panel->height() - Fake.PanelClientArea->y() - Fake.PanelActions->height();
        const int grid = c.Expected < 0 ? room : c.Expected * rowHeight + 24 + frame;
        EXPECT_EQ(Grids->Grid()->height(), grid) << c.Rows;
        EXPECT_EQ(Fake.PanelClientArea->height(), Fake.PanelActions->height() + grid) << c.Rows;
        // The action panel sits directly under the grid, at grid + 1.
        EXPECT_EQ(Fake.PanelActions->y(), grid + 1) << c.Rows;
    }
    // Expanding a software row counts its components.
    Grids->PopulateSoftware(softwareList());
    Grids->DisplaySoftware();
    const int frame = 2 * Tree(glSoftware)->frameWidth();
    EXPECT_EQ(Grids->Grid()->height(), 3 * rowHeight + 24 + frame) << "two rows, the last one's component";
    Tree(glSoftware)->expand(ProxyIndex(glSoftware, 0, 0));
    EXPECT_EQ(Grids->Grid()->height(), 5 * rowHeight + 24 + frame);
}

TEST_F(CatalogGrid, FilterListsHeaderGlyphAndHints) {
    // The localizer's text for GridFilterAll is replaced, so the first filter entry reads (Alle)
    // instead of (All).
    Fake.LocalizerTexts.insert("GridFilterAll", "(Alle)");
    Grids->SetHeaderHints();
    Grids->PopulateInstalledMaps({item("1", "Alps"), item("2", "alps"), item("3", "Baltic & <b>North</b>")});
    Grids->DisplayInstalledMaps();
    TCatalogGridHeader* header = Tree(glMaps)->GridHeader();
    // Header hints are plain resource strings turned into rich text by Qt::convertFromPlainText.
    EXPECT_EQ(Model(glMaps)->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(),
              Qt::convertFromPlainText(TLanguage::Instance()->GetStrRes("String_Grid_Header_Hint_MapName")));
    EXPECT_EQ(Model(glMaps)->headerData(2, Qt::Horizontal).toString(), "Map name");

    // A click on the filter button opens the column's list; Grids->FilterList() answers it while
    // it exists.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->FilterButtonRect(2).center());
    TGridFilterList* list = Grids->FilterList();
    ASSERT_NE(list, nullptr);
    // Alps and alps merge into one entry, an & in a value is doubled, and the tags remain as
    // typed.
    EXPECT_EQ(list->Entries(), (QStringList{"(Alle)", "Alps", "Baltic && <b>North</b>"}));
    // Entry 1 filters to Alps and keeps both case variants; the sort indicator stays on column 2
    // ascending.
    list->Choose(1);
    list->close();
    EXPECT_EQ(Proxy(glMaps)->rowCount(), 2);
    EXPECT_EQ(header->sortIndicatorSection(), 2) << "a filter press never sorts";
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // The glyph: a click ticks the visible rows, the next clears them.
    EXPECT_CALL(*Fake.Presenter, SelectionChanged()).Times(2);
    // Two changes are reported: the glyph's first click ticks the two visible rows, and its second
    // clears them; the click 3 pixels left of the glyph does neither.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->GlyphRect().center());
    EXPECT_EQ(Selection(), (QStringList{"1", "2"}));
    EXPECT_EQ(Grids->GlyphState(glMaps), 10);
    // With the visible rows ticked, the tick column's hint becomes the select-none text.
    EXPECT_EQ(Model(glMaps)->headerData(GridColumnTick, Qt::Horizontal, Qt::ToolTipRole).toString(),
              Qt::convertFromPlainText(TLanguage::Instance()->GetStrRes("String_Grid_Header_Hint_Select_None")));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->GlyphRect().topLeft() - QPoint(3, 0));
    EXPECT_EQ(Selection(), (QStringList{"1", "2"})) << "beside the glyph nothing happens";
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->GlyphRect().center());
    EXPECT_EQ(Selection(), QStringList());

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->FilterButtonRect(2).center());
    Grids->FilterList()->Choose(0);
    EXPECT_EQ(Proxy(glMaps)->rowCount(), 3) << "(All) clears the filter";
}

// Each value once, in the readers' order; each entry filters by its own value (an "&" included),
// the list opened again marks the value in force, and a click on a row chooses that row.
TEST_F(CatalogGrid, FilterListEntriesFilterByTheirOwnValues) {
    QList<TDOCatalogItem> items;
    // Tirol and tirol, Alps & Co and alps & co, and the two Baltics are duplicates up to case.
    const QStringList names{"Tirol", "Alps & Co", "tirol", "Baltic", "alps & co", "Zugspitze", "Baltic"};
    for (const QString& name : names)
        items << item(QString::number(items.size()), name);
    Grids->PopulateInstalledMaps(items);
    Grids->DisplayInstalledMaps();
    TCatalogGridHeader* header = Tree(glMaps)->GridHeader();
    const auto open = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->FilterButtonRect(2).center());
        return Grids->FilterList();
    };
    // Each value appears once with its & doubled, after (All) in entry 0.
    const QStringList shown{"(All)", "Alps && Co", "Baltic", "Tirol", "Zugspitze"};
    for (int entry = 1; entry < shown.size(); ++entry) {
        TGridFilterList* list = open();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Entries(), shown);
        // In the first round nothing is checked (-1); afterwards the value chosen in the previous
        // round is checked, at entry - 1, since the loop chooses the entries in order.
        EXPECT_EQ(list->CheckedEntry(), entry == 1 ? -1 : entry - 1);
        list->Choose(entry);
        EXPECT_FALSE(list->isVisible());
        // The filter holds the value with its && turned back into &.
        const QString value = QString(shown[entry]).replace("&&", "&");
        EXPECT_EQ(Proxy(glMaps)->ColumnFilter(2), value);
        for (int row = 0; row < Proxy(glMaps)->rowCount(); ++row)
            EXPECT_EQ(Cell(glMaps, row, 2).compare(value, Qt::CaseInsensitive), 0) << value.toStdString();
    }
    TGridFilterList* list = open();
    ASSERT_NE(list, nullptr);
    QListView& rows = *list->List();
    ASSERT_TRUE(rows.isVisible());
    EXPECT_EQ(rows.model()->rowCount(), shown.size());
    const QRect first = rows.visualRect(rows.model()->index(0, 0));
    // Rows of the list view have the size the list reports for an entry, so the click at its
    // centre lands on entry 0, (All).
    EXPECT_EQ(first.size(), list->EntrySize());
    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_TRUE(Proxy(glMaps)->ColumnFilter(2).isEmpty()) << "(All) clicked";
    EXPECT_EQ(Proxy(glMaps)->rowCount(), names.size());
}

TEST_F(CatalogGrid, HandCursorOnlyOverTheLinkTextAndCutTextsHaveHints) {
    // The name, with markup in it, is repeated eight times so it cannot fit column 2 and must be
    // cut.
    Grids->PopulateAvailableMaps({item("1", QString("A very long map name <img src=x> ").repeated(8), {}, 0, QString(),
                                       "https://shop.example/1")});
    Grids->DisplayAvailableMaps();
    TCatalogTreeView* tree = Tree(glMaps);
    auto* delegate = qobject_cast<TCatalogGridDelegate*>(tree->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.rect = tree->visualRect(ProxyIndex(glMaps, 0, 7));
    // Column 7 is the shop cell; LinkTextRect gives the part of it where the link text is drawn.
    const QRect link = delegate->LinkTextRect(option, ProxyIndex(glMaps, 0, 7));
    ASSERT_FALSE(link.isEmpty());
    // Sends a plain mouse-move event straight to the viewport, as hovering does, without pressing
    // anything.
    auto moveTo = [&](const QPoint& Point) {
        QMouseEvent move(QEvent::MouseMove, Point, tree->viewport()->mapToGlobal(Point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
    };
    moveTo(link.center());
    EXPECT_EQ(tree->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // The hand is set on the viewport itself, not as an application override cursor.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Still inside the shop cell but right of the link text, the cursor must go back to the arrow.
    moveTo(QPoint(option.rect.right() - 2, link.center().y()));
    EXPECT_EQ(tree->viewport()->cursor().shape(), Qt::ArrowCursor);

    option.rect = tree->visualRect(ProxyIndex(glMaps, 0, 2));
    EXPECT_TRUE(delegate->IsTextCut(option, ProxyIndex(glMaps, 0, 2)));
    // Column 6 holds the version 1.0, which fits its cell.
    option.rect = tree->visualRect(ProxyIndex(glMaps, 0, 6));
    EXPECT_FALSE(delegate->IsTextCut(option, ProxyIndex(glMaps, 0, 6)));
}

// Keeps what the header hands the style to write: the caption and its room.
class TLabelRecorder : public QProxyStyle {
public:
    // Records each header label's text and rect by section before the proxied style draws it, so a
    // test can check what the header handed to the style.
    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override {
        if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(Option);
            header && Element == CE_HeaderLabel)
            Labels[header->section] = {header->text, header->rect};
        QProxyStyle::drawControl(Element, Option, Painter, Widget);
    }
    // Mutable because drawControl is const and must still record.
    mutable QHash<int, std::pair<QString, QRect>> Labels;
};

TEST_F(CatalogGrid, CutHeadersEndInAnEllipsisClearOfTheFilterButton) {
    Grids->PopulateInstalledMaps({item("1", "Alps")});
    Grids->DisplayInstalledMaps();
    TCatalogGridHeader* header = Tree(glMaps)->GridHeader();
    TLabelRecorder recorder;
    header->setStyle(&recorder);
    // Declared after the recorder, the guard runs first and puts the application style back before
    // the recorder is destroyed.
    const auto restore = qScopeGuard([header] { header->setStyle(QApplication::style()); });
    const QFontMetrics metrics(header->font());
    // Map name wide; coverage, map type (filterable) and size (not) too narrow for their captions.
    header->resizeSection(2, 200);
    header->resizeSection(3, 56);
    header->resizeSection(4, 56);
    header->resizeSection(5, 20);
    (void)header->grab();
    for (int column : {2, 3, 4, 5}) {
        SCOPED_TRACE(column);
        ASSERT_TRUE(recorder.Labels.contains(column));
        const auto& [text, room] = recorder.Labels[column];
        const QString caption = Model(glMaps)->headerData(column, Qt::Horizontal).toString();
        EXPECT_LE(metrics.horizontalAdvance(text), room.width()) << text.toStdString();
        if (column == 2) {
            EXPECT_EQ(text, caption);
            continue;
        }
        // A cut caption ends in the ellipsis character U+2026, and what comes before it must be
        // the caption's start.
        ASSERT_TRUE(text.endsWith(QChar(0x2026))) << text.toStdString();
        EXPECT_TRUE(caption.startsWith(text.chopped(1))) << text.toStdString();
        // Column 5, size, has no filter button, so only columns 3 and 4 are checked against one.
        if (column != 5) {
            EXPECT_LT(room.right(), header->FilterButtonRect(column).left()) << "clear of the filter button";
        }
    }
}

TEST_F(CatalogGrid, ColumnSwitchesAndNamedCaptions) {
    Grids->EnablePOIDescription(false);
    // Column 3 of the POI view is the description column.
    EXPECT_TRUE(Tree(glPOIs)->isColumnHidden(3));
    Grids->EnablePOIDescription(true);
    EXPECT_FALSE(Tree(glPOIs)->isColumnHidden(3));
    Grids->EnableCompatibilityDisplay(false);
    // Turning the compatibility display off hides that column in all five levels.
    for (auto level : {glMaps, glSoftware, glPOIs, glTours, glAnnouncers})
        EXPECT_TRUE(Tree(level)->isColumnHidden(Model(level)->ColumnOf(gckCompatible))) << level;
    // The identifier column is hidden in the maps view, although the tests read it through the
    // proxy.
    EXPECT_TRUE(Tree(glMaps)->isColumnHidden(GridColumnIdentifier));
    // Every caption and action of the grid part has a text in every language.
    for (const char* code : ProgramLanguages) {
        // Every program language is loaded and applied to the whole form in turn.
        LoadProgramLanguage(code);
        TranslateComponent(&Fake.Form);
        for (const TTranslatedCaption* caption : Fake.Form.findChildren<TTranslatedCaption*>())
            EXPECT_FALSE(caption->Caption().isEmpty()) << code << " " << caption->objectName().toStdString();
        for (const QAction* action : Fake.Form.findChildren<QAction*>(Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(action->text().isEmpty()) << code << " " << action->objectName().toStdString();
    }
    // The POI category caption is looked up by this object name, so it must exist.
    EXPECT_NE(Fake.Form.findChild<TTranslatedCaption*>("cxGridCatalogItemsTableViewPoiItemsColumnCategory"), nullptr);
}

TEST_F(CatalogGrid, ShowAndHideTheGrid) {
    Grids->HideCatalogItems();
    // Hiding the catalogue drops the active level and hides the grid.
    EXPECT_FALSE(Grids->HasActiveLevel());
    EXPECT_FALSE(Grids->Grid()->isVisible());
    Grids->ShowCatalogItems();
    // Showing it with no active level chooses maps; an active level, tours here, stays active.
    EXPECT_EQ(Grids->ActiveLevel(), glMaps);
    EXPECT_TRUE(Grids->Grid()->isVisible());
    Grids->DisplayTours();
    Grids->ShowCatalogItems();
    EXPECT_EQ(Grids->ActiveLevel(), glTours) << "an active level stays";
    // Nothing there: nothing happens.
    Grids->UpdateItemAvailability(item("missing", "", onPC()));
    Grids->PopulateTours({});
    Grids->DisplayTours();
    EXPECT_EQ(Proxy(glTours)->rowCount(), 0);
}
