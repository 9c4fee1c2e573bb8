// The GPX manager's tree model: row texts, the rows of a file, sorting.
#include "foundation/ULanguage.h"
#include "gpx/manager/UGpxFileTree.h"
#include "platform/DateTime.h"
#include "support/TestEnvironment.h"

#include <QItemSelectionModel>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// The language is replaced with short known texts for the row formats: track, route, waypoint and
// geocache counts, and kilobytes.
class GpxFileTree : public ::testing::Test {
protected:
    void SetUp() override {
        delete TLanguage::Instance();
        TLanguage::Instance()->Init(Dir.write("t.res", "String_GpxFile_Track\tTrk\n"
                                                       "String_GpxFile_Route\tRte\n"
                                                       "Format_String_Waypoints\t%s wpts\n"
                                                       "Format_String_Geocaches\t%s caches\n"
                                                       "FormatString_Kilobytes\t%s KB\n"));
    }
    void TearDown() override { delete TLanguage::Instance(); }

    // Wraps Body in a GPX root with the groundspeak namespace, loads it, and sets the location,
    // date and size the columns show. Files keeps ownership, and the raw pointer returned stays
    // valid as long as Files does.
    TGpxFile* add(const QString& Name, const QByteArray& Body, TAvailableOn Location, TDateTime Date, int64_t Size) {
        auto file = std::make_unique<TGpxFile>();
        EXPECT_TRUE(file->LoadFromGpxFile(Dir.write(Name, "<gpx xmlns:groundspeak=\"g\">" + Body + "</gpx>")));
        file->SetLocation(Location);
        file->SetDate(Date);
        file->SetSize(Size);
        Files.push_back(std::move(file));
        return Files.back().get();
    }
    // The file names of the file rows, in the model's current order.
    QStringList names() const {
        QStringList names;
        for (const auto& row : Model.FileRows())
            names << row->File->FilePath().section(u'/', -1);
        return names;
    }

    TempFolder Dir;
    TGpxFileList Files;
    TGpxFileTreeModel Model;
};

// One geocache waypoint with both a code and a cache name.
const QByteArray Cache = "<wpt lat=\"1\" lon=\"2\"><name>GC12345</name><sym>Geocache</sym><groundspeak:cache>"
                         "<groundspeak:name>Old Mill</groundspeak:name></groundspeak:cache></wpt>";

} // namespace

// The file "tour" has a track, a route, a plain waypoint and one cache, so it gets four child
// rows. The file "plain" has two caches, which share a single row counting them.
TEST_F(GpxFileTree, RowsAndTheirTexts) {
    const TDateTime day = DateTimeScale::fromQDateTime(QDateTime(QDate(2024, 5, 17), QTime(10, 0)));
    add("tour.gpx",
        "<metadata><name> Alps </name></metadata><trk><name>Day 1</name></trk><rte><name>Pass</name></rte>"
        "<wpt lat=\"1\" lon=\"2\"><name>Hut</name></wpt>" +
            Cache,
        aoPNDFlash, day, 2048);
    // A date of 0 leaves column 1 empty.
    add("plain.gpx", Cache + Cache, aoPC, 0, 10);
    Model.Rebuild(Files);
    ASSERT_EQ(Model.rowCount(), 2);
    const TGpxTreeRow& tour = *Model.FileRows()[0];
    ASSERT_EQ(tour.Children.size(), 4u);
    const TGpxTreeRow& plain = *Model.FileRows()[1];
    ASSERT_EQ(plain.Children.size(), 1u);

    struct TCase {
        const TGpxTreeRow* Row;
        int Column;
        QString Text;
    };
    const TCase cases[] = {
        {&tour, 0, "tour.gpx (Alps)"},
        {&tour, 1, QLocale().toString(QDate(2024, 5, 17), QLocale::ShortFormat)},
        {&tour, 2, "2 KB"},
        {&tour, 3, ""},
        {&plain, 0, "plain.gpx"},
        {&plain, 1, ""}, // no device: date 0, no 30.12.1899
        {tour.Children[0].get(), 0, "Day 1 (Trk)"},
        {tour.Children[0].get(), 1, ""},
        {tour.Children[1].get(), 0, "Pass (Rte)"},
        {tour.Children[2].get(), 0, "1 wpts"},
        {tour.Children[3].get(), 0, "GC12345: Old Mill"},
        {plain.Children[0].get(), 0, "2 caches"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(GpxRowText(*c.Row, c.Column), c.Text) << c.Text.toStdString();
        EXPECT_EQ(Model.data(Model.IndexOf(c.Row, c.Column)).toString(), c.Text);
    }
    // Column 3 has no text, only an image: index 0 for the flash file and 1 for the PC file. Other
    // columns and child rows give -1.
    EXPECT_EQ(GpxRowImageIndex(tour, 3), 0);
    EXPECT_EQ(GpxRowImageIndex(plain, 3), 1);
    EXPECT_EQ(GpxRowImageIndex(tour, 0), -1);
    EXPECT_EQ(GpxRowImageIndex(*tour.Children[0], 3), -1);
    // File rows are 24 pixels high, and child rows 20.
    EXPECT_EQ(Model.data(Model.IndexOf(&tour), Qt::SizeHintRole).toSize().height(), 24);
    EXPECT_EQ(Model.data(Model.IndexOf(tour.Children[0].get()), Qt::SizeHintRole).toSize().height(), 20);
    EXPECT_EQ(Model.parent(Model.IndexOf(tour.Children[2].get())), Model.IndexOf(&tour));
}

// Each column sorts the file rows both ways; children keep their order.
TEST_F(GpxFileTree, SortingComparesFileRowsOnly) {
    add("b.gpx", "<trk><name>z</name></trk><trk><name>a</name></trk>", aoPC, 45000.9, 300);
    add("A.gpx", "", aoPNDFlash, 45002.1, 100);
    add("c.gpx", "", aoPCStorageCard, 45000.1, 200);
    Model.Rebuild(Files);
    struct TCase {
        int Column;
        QStringList Ascending;
    };
    for (const TCase& c : {TCase{0, {"A.gpx", "b.gpx", "c.gpx"}}, TCase{1, {"b.gpx", "c.gpx", "A.gpx"}},
                           TCase{2, {"A.gpx", "c.gpx", "b.gpx"}}, TCase{3, {"c.gpx", "b.gpx", "A.gpx"}}}) {
        Model.sort(0, Qt::AscendingOrder); // equal rows keep the order they had: start from a known one
        Model.sort(c.Column, Qt::AscendingOrder);
        EXPECT_EQ(names(), c.Ascending) << c.Column;
        QStringList descending(c.Ascending.rbegin(), c.Ascending.rend());
        Model.sort(0, Qt::AscendingOrder);
        Model.sort(c.Column, Qt::DescendingOrder);
        if (c.Column == 1) // b and c share a day: equal rows keep their order
            descending = QStringList{"A.gpx", "b.gpx", "c.gpx"};
        EXPECT_EQ(names(), descending) << c.Column;
    }
    // b's tracks keep their file order, so "z" stays first even though "a" sorts before it.
    // CompareRows gives 0 when a child row is compared with a file row.
    const TGpxTreeRow* b = nullptr;
    for (const auto& row : Model.FileRows())
        if (row->File == Files[0].get())
            b = row.get();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Children[0]->Track->Name(), "z");
    EXPECT_EQ(TGpxFileTreeModel::CompareRows(*b->Children[0], *b, 0), 0);
}

// File names in the order a reader of the interface language expects, not by character code.
TEST_F(GpxFileTree, FileNamesSortAsTheLanguageOrdersThem) {
    // In both languages, the accent is set aside so "écrins" sorts before "Eiger", since c comes
    // before i. Numbers compare by value, so "Öztal 9" comes before "Öztal 10".
    for (const char* name : {"Zugspitze.gpx", "Öztal 10.gpx", "écrins.gpx", "Eiger.gpx", "Öztal 9.gpx"})
        add(QString::fromUtf8(name), "", aoPC, 0, 1);
    Model.Rebuild(Files);
    for (const char* code : {"DE", "FR"}) {
        TLanguage::Instance()->SetLanguageID(QLatin1String(code));
        Model.sort(0, Qt::AscendingOrder);
        EXPECT_EQ(names(), (QStringList{"écrins.gpx", "Eiger.gpx", "Öztal 9.gpx", "Öztal 10.gpx", "Zugspitze.gpx"}))
            << code;
    }
}

namespace {
// Every row's index and parent, found through the row itself, against the model's own walk.
void expectIndexesMatchTheTree(const TGpxFileTreeModel& Model, const char* Step) {
    // For each file row, the row found from an index gives back the same index, in column 0 and
    // column 2 alike. File rows have no parent, and each child's parent is its file's index.
    ASSERT_EQ(Model.rowCount(), static_cast<int>(Model.FileRows().size())) << Step;
    for (int i = 0; i < Model.rowCount(); ++i) {
        const QModelIndex fileIndex = Model.index(i, 0);
        const TGpxTreeRow* file = Model.RowOf(fileIndex);
        EXPECT_EQ(Model.IndexOf(file), fileIndex) << Step << " file " << i;
        EXPECT_EQ(Model.IndexOf(file, 2), Model.index(i, 2)) << Step << " file " << i;
        EXPECT_FALSE(Model.parent(fileIndex).isValid()) << Step << " file " << i;
        for (int c = 0; c < Model.rowCount(fileIndex); ++c) {
            const QModelIndex childIndex = Model.index(c, 0, fileIndex);
            EXPECT_EQ(Model.IndexOf(Model.RowOf(childIndex)), childIndex) << Step << " file " << i << " child " << c;
            EXPECT_EQ(Model.parent(childIndex), fileIndex) << Step << " file " << i << " child " << c;
        }
    }
}
} // namespace

// Rows know their place: after removals in the middle, additions at the end and sorts, each row's
// index and its parent are still where the tree has them.
TEST_F(GpxFileTree, IndexesAndParentsFollowRemovalsAdditionsAndSorts) {
    // Five files, each with a track and a route. The model starts in the order e, b, d, a, c.
    for (const char* name : {"e.gpx", "b.gpx", "d.gpx", "a.gpx", "c.gpx"})
        add(name, "<trk><name>1</name></trk><rte><name>2</name></rte>", aoPC, 0, 1);
    Model.Rebuild(Files);
    expectIndexesMatchTheTree(Model, "rebuilt");
    // Removing index 2 takes out d, which leaves e, b, a, c.
    Model.RemoveFileRow(Model.FileRows()[2].get());
    expectIndexesMatchTheTree(Model, "middle removed");
    // A child row is not removed by itself.
    Model.RemoveFileRow(Model.FileRows()[1]->Children[0].get());
    EXPECT_EQ(Model.FileRows()[1]->Children.size(), 2u);
    // Removing index 0 takes out e, which leaves b, a, c; adding f appends it, giving b, a, c, f.
    Model.RemoveFileRow(Model.FileRows()[0].get());
    expectIndexesMatchTheTree(Model, "first removed");
    add("f.gpx", "<trk><name>1</name></trk>", aoPC, 0, 1);
    Model.AddFileRow(Files.back().get());
    expectIndexesMatchTheTree(Model, "added");
    Model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(names(), (QStringList{"f.gpx", "c.gpx", "b.gpx", "a.gpx"}));
    expectIndexesMatchTheTree(Model, "sorted");
    // After the sort, index 1 is c.
    Model.RemoveFileRow(Model.FileRows()[1].get());
    EXPECT_EQ(names(), (QStringList{"f.gpx", "b.gpx", "a.gpx"}));
    expectIndexesMatchTheTree(Model, "removed after the sort");
    // A row that is not in the tree has no index.
    const TGpxTreeRow stranger;
    EXPECT_FALSE(Model.IndexOf(&stranger).isValid());
}

// The selected rows read from the selection's ranges are those whose every cell the selection
// model calls selected, in tree order, however the ranges were made.
TEST_F(GpxFileTree, RowsSelectedInTheRangesAreThoseTheSelectionModelSelects) {
    // Four files, each with two tracks. rowsOf selects a whole row across every column, and cell
    // selects a single cell.
    for (const char* name : {"a.gpx", "b.gpx", "c.gpx", "d.gpx"})
        add(name, "<trk><name>1</name></trk><trk><name>2</name></trk>", aoPC, 0, 1);
    Model.Rebuild(Files);
    QItemSelectionModel selection(&Model);
    const auto rowsOf = [this](int File, int Child = -1) {
        const QModelIndex file = Model.index(File, 0);
        const QModelIndex row = Child < 0 ? file : Model.index(Child, 0, file);
        return QItemSelection(row, row.siblingAtColumn(TGpxFileTreeModel::ColumnCount - 1));
    };
    const auto cell = [this](int File, int Column) {
        return QItemSelection(Model.index(File, Column), Model.index(File, Column));
    };
    using Flag = QItemSelectionModel::SelectionFlag;
    struct TStep {
        const char* Name;
        QItemSelection Selection;
        QItemSelectionModel::SelectionFlags Command;
    };
    // The steps build on one another. Files 3 and 1 and the second child of file 0 are selected
    // whole. One cell of file 2 is no row until its other cells join it. Deselecting a cell of
    // file 3 drops that file. The span selects all four file rows but none of their children. The
    // toggles first unselect files 1 and 2, then select the first child of file 1.
    const TStep steps[] = {
        {"three rows, out of order", rowsOf(3), Flag::Select},
        {"three rows, out of order", rowsOf(0, 1), Flag::Select},
        {"three rows, out of order", rowsOf(1), Flag::Select},
        {"a lone cell is no row", cell(2, 1), Flag::Select},
        {"the rest of that row makes it one", QItemSelection(Model.index(2, 0), Model.index(2, 0)), Flag::Select},
        {"the rest of that row makes it one", QItemSelection(Model.index(2, 2), Model.index(2, 3)), Flag::Select},
        {"a cell taken out", cell(3, 2), Flag::Deselect},
        {"a span of files at once", QItemSelection(Model.index(0, 0), Model.index(3, 3)), Flag::Select},
        {"toggled", QItemSelection(Model.index(1, 0), Model.index(2, 3)), Flag::Toggle},
        {"toggled", rowsOf(1, 0), Flag::Toggle},
    };
    for (const TStep& step : steps) {
        selection.select(step.Selection, step.Command);
        std::vector<TGpxTreeRow*> expected;
        // Cell by cell: isRowSelected itself misses a row under one file while a toggle of the
        // same row number among the files is pending.
        for (TGpxTreeRow* row : Model.AllRows()) {
            bool whole = true;
            for (int column = 0; column < TGpxFileTreeModel::ColumnCount; ++column)
                whole = whole && selection.isSelected(Model.IndexOf(row, column));
            if (whole)
                expected.push_back(row);
        }
        // The rows read from the ranges have to match, in the order AllRows gives, the rows whose
        // every cell the selection model selects.
        EXPECT_EQ(Model.RowsSelectedIn(selection.selection()), expected) << step.Name;
    }
    // The final state in tree order: each file comes before its children.
    const auto& files = Model.FileRows();
    EXPECT_EQ(Model.RowsSelectedIn(selection.selection()),
              (std::vector<TGpxTreeRow*>{files[0].get(), files[0]->Children[1].get(), files[1]->Children[0].get(),
                                         files[3].get()}));
}
