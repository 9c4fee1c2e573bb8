#include "ControllerFixture.h"
#include "platform/CommaText.h"
#include "platform/URegistry.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace {
using CatalogPackages = ControllerFixture;

QStringList entriesOf(const TAbstractCatalogItem* Item) {
    QStringList result;
    if (Item)
        for (const TAvailableOnEntry& e : Item->AvailableOnList())
            if (e.Location == mtlHDD || e.Location == mtlCDROM)
                result << QStringLiteral("%1 %2").arg(e.Location == mtlHDD ? "HDD" : "CD", e.Key);
    return result;
}

void writeSearchPaths(const QString& Text) {
    TRegistry registry(rkCurrentUser);
    ASSERT_TRUE(registry.OpenKey("\\Software\\Trekora\\Trekora", true));
    registry.WriteString("SearchPaths", Text);
}
} // namespace

TEST_F(CatalogPackages, FolderScanRecordsArchivesAndForgetsDeletedOnes) {
    loaded();
    const QString folder = Search.path() + "/";
    Search.write("MAP_EU_2_9.ZIP", "zip");
    Search.write("POI_FUEL.zip", "zip");
    Search.write("map_eu_2_10.zip", "zip"); // identifiers keep their letter case
    Search.write("UNKNOWN.zip", "zip");
    Search.write("POI\\ODD.zip", "zip"); // an identifier the catalogue has, but no plain file name
    Search.write("ANN_ANNA.zip.part", "zip");
    Search.write("sub/MAP_ALPS.zip", "zip"); // not recursive
    ASSERT_EQ(::symlink(Search.file("POI_FUEL.zip").toLocal8Bit().constData(),
                        Search.file("MAP_EU_3.zip").toLocal8Bit().constData()),
              0);

    controller().CollectZIPFiles(Search.path(), false);
    EXPECT_EQ(entriesOf(items().Find("MAP_EU_2_9")), QStringList{"HDD " + folder + "MAP_EU_2_9.ZIP"});
    EXPECT_EQ(entriesOf(items().Find("POI_FUEL")), QStringList{"HDD " + folder + "POI_FUEL.zip"});
    for (const char* absent : {"MAP_EU_2_10", "UNKNOWN", "ANN_ANNA", "MAP_ALPS", "MAP_EU_3", "POI\\ODD"})
        EXPECT_EQ(items().Find(absent), nullptr) << absent;
    EXPECT_NE(controller().BuildCatalogItem("POI\\ODD"), nullptr);

    // A rescan after the upper-case archive went drops it; the other stays once.
    QFile::remove(Search.file("MAP_EU_2_9.ZIP"));
    controller().CollectZIPFiles(folder, false);
    EXPECT_EQ(entriesOf(items().Find("MAP_EU_2_9")), QStringList());
    EXPECT_EQ(entriesOf(items().Find("POI_FUEL")), QStringList{"HDD " + folder + "POI_FUEL.zip"});

    // Packages of other folders are not touched by this folder's rescan.
    TempFolder other;
    other.write("POI_FUEL.zip", "zip");
    controller().CollectZIPFiles(other.path(), false, mtlHDD);
    controller().CollectZIPFiles(folder, false);
    EXPECT_EQ(entriesOf(items().Find("POI_FUEL")),
              QStringList({"HDD " + other.path() + "/POI_FUEL.zip", "HDD " + folder + "POI_FUEL.zip"}));
}

// A package in a search folder and on a disc: one entry of each kind. The disc is searched
// downwards, past folders starting with "." and without following links, so a link back up
// neither loops nor leaves the disc, and an unreadable folder is passed over.
TEST_F(CatalogPackages, SearchFoldersDownloadFolderAndDiscs) {
    const QString disc = plugVolume(Drives, "disc", "Letter=D\nKind=optical\n",
                                    {{"maps/europe/MAP_EU_2_9.zip", "zip"},
                                     {"maps/.hidden/MAP_ALPS.zip", "zip"},
                                     {"voices/ANN_ANNA.zip", "zip"},
                                     {"locked/POI_FUEL.zip", "zip"}});
    ASSERT_EQ(::symlink(disc.toLocal8Bit().constData(), (disc + "maps/loop").toLocal8Bit().constData()), 0);
    TempFolder outside;
    outside.write("MAP_EU_2_10.zip", "zip");
    ASSERT_EQ(::symlink(outside.path().toLocal8Bit().constData(), (disc + "elsewhere").toLocal8Bit().constData()), 0);
    ASSERT_TRUE(QFile::setPermissions(disc + "locked", {}));
    Search.write("MAP_EU_2_9.zip", "zip");
    Download.write("ANN_ANNA.zip", "zip");

    loaded(); // scans the search folders, the download folder and the disc
    QFile::setPermissions(disc + "locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_EQ(entriesOf(items().Find("MAP_EU_2_9")),
              QStringList({"HDD " + Search.path() + "/MAP_EU_2_9.zip", "CD " + disc + "maps/europe/MAP_EU_2_9.zip"}));
    EXPECT_EQ(entriesOf(items().Find("ANN_ANNA")),
              QStringList({"HDD " + Download.path() + "/ANN_ANNA.zip", "CD " + disc + "voices/ANN_ANNA.zip"}));
    EXPECT_EQ(items().Find("MAP_ALPS"), nullptr);
    EXPECT_EQ(items().Find("MAP_EU_2_10"), nullptr);
    if (::geteuid() != 0) { // the superuser reads the locked folder all the same
        EXPECT_EQ(items().Find("POI_FUEL"), nullptr);
    }

    // A folder of a disc scanned on its own is still a CD location; the disc's rescan forgets
    // what went.
    controller().CollectZIPFiles(disc + "voices", false);
    EXPECT_EQ(entriesOf(items().Find("ANN_ANNA")),
              QStringList({"HDD " + Download.path() + "/ANN_ANNA.zip", "CD " + disc + "voices/ANN_ANNA.zip"}));
    QFile::remove(disc + "maps/europe/MAP_EU_2_9.zip");
    controller().ScanCDDrives();
    EXPECT_EQ(entriesOf(items().Find("MAP_EU_2_9")), QStringList{"HDD " + Search.path() + "/MAP_EU_2_9.zip"});
}

TEST_F(CatalogPackages, SearchPathsFromTheRegistry) {
    QStringList paths{"kept"};
    TCatalogController::GetSearchPathsFromRegistry(&paths);
    EXPECT_TRUE(paths.isEmpty()) << "no key";
    TCatalogController::GetSearchPathsFromRegistry(nullptr);

    writeSearchPaths(R"("/data/my maps/",/data/poi,"/a,b/")");
    TCatalogController::GetSearchPathsFromRegistry(&paths);
    EXPECT_EQ(paths, QStringList({"/data/my maps/", "/data/poi", "/a,b/"}));

    TRegistry registry(rkCurrentUser);
    ASSERT_TRUE(registry.OpenKey("\\Software\\Trekora\\Trekora", false));
    registry.WriteInteger("SearchPaths", 1);
    TCatalogController::GetSearchPathsFromRegistry(&paths);
    EXPECT_TRUE(paths.isEmpty()) << "a value of another type";
}

// New folders are scanned, known ones (whatever their spelling) are not, and a folder dropped from
// the list keeps the packages recorded there.
TEST_F(CatalogPackages, UpdateSearchPathsScansOnlyNewFolders) {
    TempFolder added, dropped;
    Search.write("MAP_EU_2_9.zip", "zip");
    dropped.write("POI_FUEL.zip", "zip");
    added.write("ANN_ANNA.zip", "zip");
    TFCParameter::Instance().HDDSearchPathList() = {Search.path() + "/", dropped.path()};
    loaded();
    QFile::remove(Search.file("MAP_EU_2_9.zip"));

    writeSearchPaths(CommaText::join({Search.path().toUpper(), added.path() + "/"}));
    controller().UpdateSearchPaths();
    EXPECT_EQ(TFCParameter::Instance().HDDSearchPathList(), QStringList({Search.path().toUpper(), added.path() + "/"}));
    EXPECT_EQ(entriesOf(items().Find("ANN_ANNA")), QStringList{"HDD " + added.path() + "/ANN_ANNA.zip"});
    EXPECT_EQ(entriesOf(items().Find("POI_FUEL")), QStringList{"HDD " + dropped.path() + "/POI_FUEL.zip"});
    EXPECT_EQ(entriesOf(items().Find("MAP_EU_2_9")), QStringList{"HDD " + Search.path() + "/MAP_EU_2_9.zip"})
        << "a known folder is not scanned again";
}

TEST_F(CatalogPackages, IdentifierListAddsWhatTheCatalogueKnows) {
    loaded();
    const TAbstractCatalogItem* before = item("MAP_EU_2_9");
    controller().AddIdentifierListToAvailableIdentifiers({"MAP_EU_2_9", "SW_A", "NOT_THERE", "MAP_EU_3"});
    EXPECT_EQ(items().Find("MAP_EU_2_9"), before);
    EXPECT_NE(items().Find("SW_A"), nullptr);
    EXPECT_NE(items().Find("PATCH_A1"), nullptr) << "with its patch";
    EXPECT_NE(items().Find("MAP_EU_3_ASR"), nullptr) << "with its companion";
    EXPECT_EQ(items().Find("NOT_THERE"), nullptr);
}
