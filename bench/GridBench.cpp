// bin/grid_bench [ROWS] (default 20,000): fills the map level of the catalogue grid with ROWS
// generated maps and shows it once, against a plain QStandardItemModel + QTreeView with the same
// columns, rows and window size, sorted by name. Both run offscreen in the same process on the
// stand-in of the main window's components (a 1024 x 800 window), best of three each.
//   rows: N
//   fill_ms: X       PopulateAvailableMaps + DisplayAvailableMaps (sort and fit), laid out and painted once
//   baseline_ms: X
//   ratio: X         fill_ms / baseline_ms
#include "foundation/ULanguage.h"
#include "foundation/USystemRoutines.h"
#include "support/FakeMainWindowParts.h"
#include "ui/window/UCatalogGrid.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Generated sizes run from 0 up to and including this bound of 3 × 1024³ = 3,221,225,472 bytes,
// since the draw below takes the remainder by MaxSize + 1.
constexpr qint64 MaxSize = 3LL * 1024 * 1024 * 1024;

QList<TDOCatalogItem> generateMaps(int Rows) {
    // The parts mix upper and lower case with accented and other non-ASCII letters, so the sort by
    // name has such strings to order.
    static const char* const Parts[] = {"alp",   "Nord",  "ÉCRIN", "süd",   "Bergen", "île",  "Øst",    "coast",
                                        "Tirol", "forêt", "VALLE", "fjord", "Ærø",    "lake", "Zürich", "Mont"};
    // Sixteen parts; each pick below is the next random value modulo 16.
    constexpr int partCount = static_cast<int>(std::size(Parts));
    QList<TDOCatalogItem> maps;
    maps.reserve(Rows);
    // A fixed seed makes every run of the program generate the same maps, so figures from separate
    // runs compare like with like.
    quint64 seed = 88172645463325252ULL;
    // Shifts and xors of the 64-bit state; the state is never 0 from this seed, so the sequence
    // does not stall.
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int i = 0; i < Rows; ++i) {
        TDOCatalogItem map;
        // Zero-padded to six digits: row 42 becomes "MAP-000042".
        map.Identifier = QStringLiteral("MAP-%1").arg(i, 6, 10, QLatin1Char('0'));
        // Two random parts and a number from 0 to 999, so names repeat only rarely among many
        // rows.
        map.Name = QString::fromUtf8(Parts[next() % partCount]) + QLatin1Char(' ') +
                   QString::fromUtf8(Parts[next() % partCount]) + QStringLiteral(" %1").arg(next() % 1000);
        map.Coverage = QString::fromUtf8(Parts[next() % partCount]);
        // Rows 0, 3, 6 … are "Road", the other two of every three "Topo".
        map.MapType = (i % 3) ? QStringLiteral("Topo") : QStringLiteral("Road");
        // Row 7 gives "2021.3": the year cycles over six values, the minor number over four.
        map.Version = QStringLiteral("%1.%2").arg(2020 + i % 6).arg(i % 4);
        map.Size = static_cast<qint64>(next() % static_cast<quint64>(MaxSize + 1));
        // Six random bits, one per availability flag: 37 = 32 + 4 + 1 sets OnLineUpdate, OnPC and
        // OnDVD.
        const int mask = static_cast<int>(next() % 64);
        map.OnLineUpdate = mask & 32;
        map.OnDevice = mask & 16;
        map.OnSDCard = mask & 8;
        map.OnPC = mask & 4;
        map.OnLine = mask & 2;
        map.OnDVD = mask & 1;
        // Every fourth row is in the shop, and every fifth (row 0 included) is incompatible, two
        // lines below.
        map.InShop = i % 4 == 0;
        map.ShopURL = QStringLiteral("https://shop.example/maps/%1").arg(i);
        map.IsCompatible = i % 5 != 0;
        maps << map;
    }
    return maps;
}

double elapsedMs(const QElapsedTimer& Timer) {
    return static_cast<double>(Timer.nsecsElapsed()) / 1e6;
}

// Laid out and painted once: pending events, then a grab of the whole window.
void showOnce(QWidget& Window) {
    // Pending events carry the layout; the grab then forces one full paint, so the timing includes
    // drawing.
    QCoreApplication::processEvents();
    (void)Window.grab();
}

double gridFill(const QList<TDOCatalogItem>& Maps) {
    // The window is shown and painted once before the timer starts, so the cost of the first show
    // stays out of the figure.
    TFakeMainWindowParts fake(GetGraphicsDirectory());
    fake.Form.setAttribute(Qt::WA_DontShowOnScreen);
    std::unique_ptr<IMainWindowGrids> grids = CreateMainWindowGrids(fake.Parts());
    fake.Form.show();
    showOnce(fake.Form);
    QElapsedTimer timer;
    timer.start();
    grids->PopulateAvailableMaps(Maps);
    grids->DisplayAvailableMaps();
    showOnce(fake.Form);
    return elapsedMs(timer);
}

double baselineFill(const QList<TDOCatalogItem>& Maps) {
    QMainWindow window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1024, 800);
    auto* tree = new QTreeView(&window);
    window.setCentralWidget(tree);
    tree->setUniformRowHeights(true);
    tree->setRootIsDecorated(false);
    window.show();
    showOnce(window);
    QElapsedTimer timer;
    timer.start();
    // Ten columns to set against the grid's; the tree is the model's parent, so the model goes
    // with the window at return.
    auto* model = new QStandardItemModel(static_cast<int>(Maps.size()), 10, tree);
    for (int row = 0; row < Maps.size(); ++row) {
        const TDOCatalogItem& map = Maps[row];
        auto* tick = new QStandardItem;
        tick->setCheckable(true);
        model->setItem(row, 0, new QStandardItem(map.Identifier));
        model->setItem(row, 1, tick);
        model->setItem(row, 2, new QStandardItem(map.Name));
        model->setItem(row, 3, new QStandardItem(map.Coverage));
        model->setItem(row, 4, new QStandardItem(map.MapType));
        model->setItem(row, 5, new QStandardItem(FormatByteSizeDecimals(map.Size, 2)));
        model->setItem(row, 6, new QStandardItem(map.Version));
        model->setItem(row, 7, new QStandardItem(map.InShop ? map.ShopURL : QString()));
        model->setItem(row, 8, new QStandardItem(QString::number(map.OnPC)));
        model->setItem(row, 9, new QStandardItem(map.IsCompatible ? QStringLiteral("Yes") : QStringLiteral("No")));
    }
    tree->setModel(model);
    // Column 0 holds the identifier and is hidden; column 2, the name, sets the sort order.
    tree->setColumnHidden(0, true);
    tree->sortByColumn(2, Qt::AscendingOrder);
    showOnce(window);
    const double ms = elapsedMs(timer);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A negative or unreadable count becomes 0 rows; the ratio below then guards against a zero
    // baseline.
    const int rows = argc > 1 ? std::max(0, QString::fromLocal8Bit(argv[1]).toInt()) : 20000;
    const QString language = QCoreApplication::applicationDirPath() + QStringLiteral("/trekora.en.res");
    // The language resource is used only when it lies next to the program; without it the grid
    // runs untranslated.
    if (QFile::exists(language))
        (void)TLanguage::Instance()->Init(language);
    const QList<TDOCatalogItem> maps = generateMaps(rows);
    double fill = std::numeric_limits<double>::max();
    double baseline = std::numeric_limits<double>::max();
    // The two fills take turns in each round, and only the fastest of each over three rounds is
    // kept.
    for (int run = 0; run < 3; ++run) {
        fill = std::min(fill, gridFill(maps));
        baseline = std::min(baseline, baselineFill(maps));
    }
    std::printf("rows: %d\nfill_ms: %.1f\nbaseline_ms: %.1f\nratio: %.2f\n", rows, fill, baseline,
                baseline > 0 ? fill / baseline : 0.0);
    delete TLanguage::Instance();
    return 0;
}
