/*
 * Tests the reader of version-3 sub-catalogues, XML files that list user POI packages as
 * TKMLPOIItem entries. The fixture points the shared TFCParameter settings at English and a
 * temporary download folder and restores them afterwards. The reader is built once over those
 * settings and picks up a language change at its next load. Write and Item build small catalogue
 * files, and the tests check which files count as version 3, what an item takes from its file,
 * where coverage files may come from, how a folder is scanned and how much of each file is read.
 */
#include "device/CatalogFixture.h"
#include "device/QtPrinters.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/USubCatalogV3.h"
#include "foundation/UParameter.h"
#include "support/FileAccessWatch.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
// The settings the reader takes its language and download folder from, restored afterwards.
class SubCatalogV3 : public ::testing::Test {
protected:
    // The settings are process-wide, so the current language and download folder are saved first
    // and put back in TearDown for later tests.
    void SetUp() override {
        TFCParameter& settings = TFCParameter::Instance();
        FLanguage = settings.LanguageID();
        FDownloadDir = settings.InternetDownloadDir();
        settings.SetLanguageID(alEN);
        settings.SetInternetDownloadDir(FDownloads.path() + "/");
    }
    void TearDown() override {
        TFCParameter& settings = TFCParameter::Instance();
        settings.SetLanguageID(FLanguage);
        settings.SetInternetDownloadDir(FDownloadDir);
    }

    // A sub-catalogue of the given version and items below POIItems.
    QString Write(const QString& Name, const QByteArray& Version, const QByteArray& Items = {}) const {
        // Writes into FFolder and returns the file's path; a repeated name overwrites the earlier
        // file, which VersionThree relies on.
        return FFolder.write(Name,
                             "<Catalog><Version>" + Version + "</Version><POIItems>" + Items + "</POIItems></Catalog>");
    }

    static QByteArray Item(const QByteArray& Identifier, const QByteArray& Coverage = {}) {
        // Builds one item with its English coverage text and version 1. The identifier doubles as
        // the generic name, since an item without a name ends the file (see BadItemEndsTheFile).
        return "<POIItem><Coverage><Language code='en'>" + Coverage +
               "</Language></Coverage><POIItemVersion>"
               "<GenericItemVersion><Identifier>" +
               Identifier + "</Identifier><Name><GenericName>" + Identifier +
               "</GenericName></Name><Version>1</Version></GenericItemVersion></POIItemVersion></POIItem>";
    }

    // Loads made after SetLanguageID see the new language, as ReadsUserPackages shows, even though
    // the reader is built before.
    const TSubCatalogV3 Reader{TFCParameter::Instance()};
    TempFolder FFolder;
    TempFolder FDownloads;
    TApplicationLanguage FLanguage = alEN;
    QString FDownloadDir;
};

// Keeps the list's order, so the tests also check the order in which items were read.
QStringList identifiers(const TKMLPOIItemList& Items) {
    QStringList list;
    for (const auto& item : Items)
        list << item->Identifier();
    return list;
}
} // namespace

TEST_F(SubCatalogV3, VersionThree) {
    // The version must be digits, a dot and at least one more digit, with a major number of 3. A
    // leading zero ("03.1") is accepted; a missing minor part, a stray letter, another major
    // number or empty text is not.
    const struct {
        const char* Version;
        bool Taken;
    } cases[] = {
        {"3.0", true},    {"3.12", true}, {"03.1", true}, {"3", false}, {"3.", false},
        {"03x.1", false}, {"4.0", false}, {".3", false},  {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TSubCatalogV3::HasCatalogVersionV3(Write("sub.xml", c.Version)), c.Taken) << c.Version;

    // The .xml extension is matched regardless of case, and any other extension is refused
    // whatever the content.
    EXPECT_TRUE(TSubCatalogV3::HasCatalogVersionV3(Write("upper.XML", "3.0")));
    EXPECT_FALSE(TSubCatalogV3::HasCatalogVersionV3(Write("sub.txt", "3.0")));
    EXPECT_FALSE(TSubCatalogV3::HasCatalogVersionV3(FFolder.file("missing.xml")));
    // An unclosed root, or a root other than Catalog, is refused even with a correct version.
    EXPECT_FALSE(TSubCatalogV3::HasCatalogVersionV3(FFolder.write("broken.xml", "<Catalog><Version>3.0</Version>")));
    EXPECT_FALSE(
        TSubCatalogV3::HasCatalogVersionV3(FFolder.write("other.xml", "<Other><Version>3.0</Version></Other>")));
}

TEST_F(SubCatalogV3, ReadsUserPackages) {
    // The coverage file is put in the download folder before loading, which is what makes the item
    // available on the hard disk below.
    const QString coverage = FDownloads.write("campsites-en.kml", "<kml/>");
    TKMLPOIItemList items;
    ASSERT_TRUE(Reader.LoadKMLPOICatalog(CatalogFixture("UserPOIs.xml"), &items));
    // The version with a blank identifier is skipped; identifiers are taken untrimmed.
    ASSERT_EQ(identifiers(items), (QStringList{"KML_CAMPSITES", " KML_HUTS "}));

    const TKMLPOIItem& campsites = *items[0];
    EXPECT_EQ(campsites.Group(), "KML_CAMPSITES");
    EXPECT_EQ(campsites.Name(), "Campsites");
    EXPECT_EQ(campsites.GetDisplayName("de"), "Campsites") << "read in the user interface's language";
    EXPECT_EQ(campsites.GetDescription("xx"), "Campsites collected by the club.");
    EXPECT_EQ(campsites.GetCoverage(""), "campsites-en.kml");
    EXPECT_EQ(campsites.GetDisplayVersion(), "1.4");
    EXPECT_DOUBLE_EQ(campsites.TimeStamp(), DateTimeOf(2023, 8, 1, 10));
    EXPECT_EQ(campsites.GenericItemVersion()->Size(), 65536);
    EXPECT_TRUE(campsites.IsDeletable());
    // The folder address is kept, but is no download of the item.
    EXPECT_EQ(campsites.DownloadURL(), "http://downloads.trekora.example/kml/campsites/");
    EXPECT_FALSE(campsites.IsAvailableOn(mtlWeb));
    EXPECT_TRUE(campsites.IsAvailableOn(mtlHDD, coverage));
    EXPECT_TRUE(campsites.XMLNode().IsNull());
    EXPECT_EQ(campsites.TemplateRef(), QStringList{"KML_V1"});
    // A user package whatever its source says.
    EXPECT_EQ(campsites.POISource(), psKML);
    EXPECT_TRUE(campsites.IsUserPOI());
    EXPECT_EQ(campsites.POIType(), ptRegularPOI);

    const TKMLPOIItem& huts = *items[1];
    // The allowance is one hour, written in days as 1/24.
    EXPECT_NEAR(huts.TimeStamp(), DateTimeScale::now(), 1.0 / 24) << "no date: the time of loading";
    EXPECT_FALSE(huts.IsAvailableOn(mtlHDD)) << "no coverage file in the download folder";

    // The language changes after the reader exists, and the next load reads the German texts and
    // coverage name.
    TFCParameter::Instance().SetLanguageID(alDE);
    TKMLPOIItemList german;
    ASSERT_TRUE(Reader.LoadKMLPOICatalog(CatalogFixture("UserPOIs.xml"), &german));
    EXPECT_EQ(german[0]->GetDisplayName(""), "Campingplätze");
    EXPECT_EQ(german[0]->GetCoverage(""), "campsites-de.kml");
    // Only the English coverage file was written, so the German one is not found.
    EXPECT_FALSE(german[0]->IsAvailableOn(mtlHDD));
}

TEST_F(SubCatalogV3, BadItemEndsTheFile) {
    TKMLPOIItemList items;
    // This item has no Name element, which makes the load fail at that point.
    const QByteArray nameless = "<POIItem><POIItemVersion><GenericItemVersion><Identifier>NO_NAME</Identifier>"
                                "<Version>1</Version></GenericItemVersion></POIItemVersion></POIItem>";
    // The items are FIRST, the nameless one and LAST, in that order; LAST is never read.
    EXPECT_FALSE(Reader.LoadKMLPOICatalog(Write("bad.xml", "3.0", Item("FIRST") + nameless + Item("LAST")), &items));
    // What was read before the bad item stays, marked as user packages.
    ASSERT_EQ(identifiers(items), QStringList{"FIRST"});
    EXPECT_EQ(items[0]->POISource(), psKML);

    // A version-4 file and a null list both fail without changing the list, which still holds only
    // FIRST.
    EXPECT_FALSE(Reader.LoadKMLPOICatalog(Write("v4.xml", "4.0", Item("V4")), &items));
    EXPECT_FALSE(Reader.LoadKMLPOICatalog(Write("good.xml", "3.0", Item("G")), nullptr));
    EXPECT_EQ(identifiers(items), QStringList{"FIRST"});
}

TEST_F(SubCatalogV3, CoverageFilesOnlyFromTheDownloadFolder) {
    // The outside file exists, so each refused case is refused because of where it points, not
    // because the file is missing.
    const TempFolder outside;
    outside.write("secret.kml", "x");
    FDownloads.write("sub/inner.kml", "x");
    FDownloads.write("plain.kml", "x");
    const struct {
        QByteArray Coverage;
        QString Recorded;
    } cases[] = {
        {"plain.kml", FDownloads.file("plain.kml")},
        {"sub\\inner.kml", FDownloads.file("sub/inner.kml")},
        {"../" + QFileInfo(outside.path()).fileName().toUtf8() + "/secret.kml", ""},
        {outside.file("secret.kml").toUtf8(), ""},
        {"sub", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        TKMLPOIItemList items;
        ASSERT_TRUE(Reader.LoadKMLPOICatalog(Write("c.xml", "3.0", Item("ITEM", c.Coverage)), &items));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->GetPathToAvailableOnFlag(mtlHDD), c.Recorded) << c.Coverage.constData();
    }
}

TEST_F(SubCatalogV3, EveryFileOfAFolder) {
    TKMLPOIItemList items;
    // An existing folder without sub-catalogues counts as success, with nothing loaded.
    EXPECT_TRUE(Reader.LoadKMLPOICatalogs(&items, FFolder.path())) << "none at all";
    Write("a.xml", "3.0", Item("A"));
    // The extension is matched regardless of case, and any 3.x minor version is taken.
    Write("z.Xml", "3.2", Item("Z"));
    // The main catalogue's files are never sub-catalogues, whatever they hold.
    Write("Cat5.xml", "3.0", Item("MAIN"));
    Write("CATALOG.XML", "3.0", Item("MAIN2"));
    // A .txt file is ignored even with catalogue content.
    Write("notes.txt", "3.0", Item("TEXT"));
    EXPECT_TRUE(Reader.LoadKMLPOICatalogs(&items, FFolder.path()));
    EXPECT_EQ(identifiers(items), (QStringList{"A", "Z"}));

    // A version-4 .xml in the folder makes the whole call fail, yet the good files are still
    // loaded; a trailing slash on the folder path is accepted.
    Write("m.xml", "4.0", Item("M"));
    items.clear();
    EXPECT_FALSE(Reader.LoadKMLPOICatalogs(&items, FFolder.path() + "/")) << "one of them failed";
    EXPECT_EQ(identifiers(items), (QStringList{"A", "Z"}));

    // A null list, a missing folder and an empty path all fail.
    EXPECT_FALSE(Reader.LoadKMLPOICatalogs(nullptr, FFolder.path()));
    EXPECT_FALSE(Reader.LoadKMLPOICatalogs(&items, FFolder.file("missing")));
    EXPECT_FALSE(Reader.LoadKMLPOICatalogs(&items, ""));
}

// Every "*.xml" of a folder is read and parsed once; one larger than any sub-catalogue (well-formed,
// its tail a hole) is not read at all and is no sub-catalogue, one at the bound is read.
TEST_F(SubCatalogV3, EachFileIsReadOnceAndNoneLargerThanAny) {
    const QByteArray sub = "<Catalog><Version>3.0</Version><POIItems>" + Item("BIG") + "</POIItems></Catalog>";
    // The file is sparse, so it can be one byte over the limit without writing that many bytes;
    // the catalogue text sits at its start.
    ASSERT_FALSE(FFolder.writeSparse("big.xml", sub, TSubCatalogV3::MaxFileBytes + 1).isEmpty());
    Write("small.xml", "3.0", Item("SMALL"));
    // Watching starts after the files are written, so only the loader's own opens and reads are
    // counted.
    FileAccessWatch watch(FFolder.path());
    ASSERT_TRUE(watch.ok());

    TKMLPOIItemList items;
    EXPECT_FALSE(Reader.LoadKMLPOICatalogs(&items, FFolder.path())) << "the large one is refused";
    EXPECT_EQ(identifiers(items), QStringList{"SMALL"});
    // The version check and the parse share a single open of the file.
    EXPECT_EQ(watch.take("small.xml").Opens, 1);
    // The size is checked before any read, both by the folder load and by HasCatalogVersionV3
    // below.
    EXPECT_EQ(watch.take("big.xml").Reads, 0);
    EXPECT_FALSE(TSubCatalogV3::HasCatalogVersionV3(FFolder.file("big.xml")));
    EXPECT_EQ(watch.take("big.xml").Reads, 0);

    // At exactly MaxFileBytes the file is read and its item loaded, so the bound is inclusive.
    ASSERT_TRUE(QFile::resize(FFolder.file("big.xml"), TSubCatalogV3::MaxFileBytes));
    items.clear();
    EXPECT_TRUE(Reader.LoadKMLPOICatalogs(&items, FFolder.path()));
    EXPECT_EQ(identifiers(items), (QStringList{"BIG", "SMALL"}));
}
