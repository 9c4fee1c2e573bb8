/*
 * Tests how a catalogue item records where it is available, as a key (a path or an address) paired
 * with a medium location, and how it answers questions about those records. Each test builds a
 * TMapItem through itemWith and adds records with AddAvailableOnFlag. It then checks
 * IsAvailableOn, RemoveAvailableOnFlag, the installation locations and path, the installable
 * archive and DeleteFromPC. Table tests give every case a fresh item, so removals in one case
 * never reach another, and each failure carries the case title. The file tests use TempFolder to
 * create archive files or to name paths that do not exist.
 */
#include "device/catalog/UCatalogHardwareItem.h"
#include "device/catalog/UCatalogItems.h"
#include "platform/WinErrors.h"
#include "support/TestEnvironment.h"

#include "device/QtPrinters.h"
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
// One record to add: the key stored by AddAvailableOnFlag and the medium location it belongs to.
struct Entry {
    const char* Key;
    TMediumTypeLocation Location;
};

// Records are added in list order, which matters: a repeated key keeps its first location, and
// keysOf reports keys in this order. The default identifier "ABC" is the archive name that folder
// removal matches, as in "/Maps/ABC.zip".
std::unique_ptr<TMapItem> itemWith(std::initializer_list<Entry> entries, const char* identifier = "ABC") {
    auto item = std::make_unique<TMapItem>(identifier);
    for (const Entry& e : entries)
        item->AddAvailableOnFlag(e.Key, e.Location);
    return item;
}

// Keys come back in list order, so comparing with a QStringList checks order as well as
// membership.
QStringList keysOf(const TAbstractCatalogItem& item) {
    QStringList keys;
    for (const TAvailableOnEntry& e : item.AvailableOnList())
        keys << e.Key;
    return keys;
}
} // namespace

// One row: the records to add, the location, path and sub-folder flag passed to IsAvailableOn, and
// the answer expected.
struct IsAvailableOnCase {
    const char* Title;
    std::initializer_list<Entry> Entries;
    TMediumTypeLocation Location;
    const char* Path;
    bool IncludeSubDirs;
    bool Expected;
};

// The rows pin these rules. With sub-folders, a path matches as a case-insensitive prefix:
// "\\FLASH\\" matches "\\Flash\\Maps\\". Without sub-folders, the key must match exactly. An empty
// path matches any record of the location. A web location ignores the path but needs a web record.
// A volume path without a trailing slash matches "/media/SD/" but not "/media/SD2/", while the
// folder "/media/" covers "/media/SD2/".
TEST(Availability, IsAvailableOnTable) {
    const IsAvailableOnCase cases[] = {
        {"prefix ignores case", {{"\\Flash\\Maps\\", mtlPDA}}, mtlPDA, "\\FLASH\\", true, true},
        {"exact key only without sub-folders", {{"\\Flash\\Maps\\", mtlPDA}}, mtlPDA, "\\FLASH\\", false, false},
        {"exact key", {{"\\Flash\\Maps\\", mtlPDA}}, mtlPDA, "\\Flash\\Maps\\", false, true},
        {"exact key of another location", {{"/dl/ABC.zip", mtlHDD}}, mtlCDROM, "/dl/ABC.zip", false, false},
        {"empty path: any entry of the location", {{"\\Flash\\", mtlPDA}}, mtlPDA, "", true, true},
        {"empty path: none of the location", {{"\\Flash\\", mtlPDA}}, mtlExtSD, "", false, false},
        {"web ignores the path", {{"http://host/ABC.zip", mtlWeb}}, mtlWeb, "anything", false, true},
        {"web without address", {{"/dl/ABC.zip", mtlHDD}}, mtlWeb, "anything", false, false},
        {"volume root without slash", {{"/media/SD/", mtlExtSD}}, mtlExtSD, "/media/SD", true, true},
        {"longer volume name is another volume", {{"/media/SD2/", mtlExtSD}}, mtlExtSD, "/media/SD", true, false},
        {"folder prefix with slash", {{"/media/SD2/", mtlExtSD}}, mtlExtSD, "/media/", true, true},
    };
    // A fresh item per row keeps the rows independent.
    for (const IsAvailableOnCase& c : cases) {
        const auto item = itemWith(c.Entries);
        EXPECT_EQ(item->IsAvailableOn(c.Location, c.Path, c.IncludeSubDirs), c.Expected) << c.Title;
    }
}

// The second add uses the same key with another location. Only one record remains, and its
// location is HDD from the first add.
TEST(Availability, AddKeepsTheFirstEntryOfAKey) {
    const auto item = itemWith({{"/dl/ABC.zip", mtlHDD}, {"/dl/ABC.zip", mtlCDROM}});
    ASSERT_EQ(item->AvailableOnList().size(), 1);
    EXPECT_EQ(item->AvailableOnList().first().Location, mtlHDD);
}

// One removal row: the arguments for RemoveAvailableOnFlag and the keys expected to remain, in
// their original order.
struct RemoveCase {
    const char* Title;
    TMediumTypeLocation Location;
    const char* Path;
    bool Recursive;
    QStringList Remaining;
};

// The expected lists show the rules. A non-recursive "/Maps/" drops only the identifier's archive
// "/Maps/ABC.zip" and keeps "/Maps/other.zip". A recursive "/maps" drops both "/Maps/" records
// whatever the case, but keeps "/Maps2/ABC.zip" because whole path components are compared. An
// empty path drops every PDA record. "/media/SD" drops "/media/SD/" but not "/media/SD2/".
TEST(Availability, RemoveAvailableOnFlagTable) {
    const RemoveCase cases[] = {
        {"folder stands for its archive of the item",
         mtlHDD,
         "/Maps/",
         false,
         {"/Maps/other.zip", "/Maps2/ABC.zip", "\\Flash\\", "\\SD\\", "/media/SD/", "/media/SD2/"}},
        {"exact key",
         mtlHDD,
         "/Maps/other.zip",
         false,
         {"/Maps/ABC.zip", "/Maps2/ABC.zip", "\\Flash\\", "\\SD\\", "/media/SD/", "/media/SD2/"}},
        {"recursive under a folder, any case, whole components",
         mtlHDD,
         "/maps",
         true,
         {"/Maps2/ABC.zip", "\\Flash\\", "\\SD\\", "/media/SD/", "/media/SD2/"}},
        {"every entry of the location",
         mtlPDA,
         "",
         false,
         {"/Maps/ABC.zip", "/Maps/other.zip", "/Maps2/ABC.zip", "/media/SD/", "/media/SD2/"}},
        {"one volume, not its longer-named neighbour",
         mtlExtSD,
         "/media/SD",
         true,
         {"/Maps/ABC.zip", "/Maps/other.zip", "/Maps2/ABC.zip", "\\Flash\\", "\\SD\\", "/media/SD2/"}},
    };
    // Every row starts from the same seven records over three locations, so Remaining shows
    // exactly which records survived.
    for (const RemoveCase& c : cases) {
        const auto item = itemWith({{"/Maps/ABC.zip", mtlHDD},
                                    {"/Maps/other.zip", mtlHDD},
                                    {"/Maps2/ABC.zip", mtlHDD},
                                    {"\\Flash\\", mtlPDA},
                                    {"\\SD\\", mtlPDA},
                                    {"/media/SD/", mtlExtSD},
                                    {"/media/SD2/", mtlExtSD}});
        item->RemoveAvailableOnFlag(c.Location, c.Path, c.Recursive);
        EXPECT_EQ(keysOf(*item), c.Remaining) << c.Title;
    }
}

// A folder scan records an archive under the name it has on disk, so a rescan of the folder must
// drop "ABC.ZIP" as well as "ABC.zip", while another identifier's spelling stays.
TEST(Availability, FolderRemovalMatchesTheRecordedArchiveName) {
    // The expectations show that ".zip" matches in any case ("ABC.ZIP", "ABC.zip"). The name must
    // still be spelled as "ABC", so "/Maps/abc.zip" stays. ".zipx", sub-folders and records of
    // other locations also stay.
    const auto item = itemWith({{"/Maps/ABC.ZIP", mtlHDD},
                                {"/Maps/ABC.zip", mtlHDD},
                                {"/Maps/abc.zip", mtlHDD},
                                {"/Maps/ABC.zipx", mtlHDD},
                                {"/Maps/sub/ABC.zip", mtlHDD},
                                {"/cd/ABC.Zip", mtlCDROM}});
    item->RemoveAvailableOnFlag(mtlHDD, "/Maps/", false);
    EXPECT_EQ(keysOf(*item), QStringList({"/Maps/abc.zip", "/Maps/ABC.zipx", "/Maps/sub/ABC.zip", "/cd/ABC.Zip"}));
    // Removing the CD folder drops "ABC.Zip", a mixed-case extension, and leaves the HDD records
    // as they were.
    item->RemoveAvailableOnFlag(mtlCDROM, "/cd/", false);
    EXPECT_EQ(keysOf(*item), QStringList({"/Maps/abc.zip", "/Maps/ABC.zipx", "/Maps/sub/ABC.zip"}));
}

// A location is offered only when a record matches the model's flash or SD-card path, or the
// external SD path passed in.
TEST(Availability, InstallationLocationsAndPath) {
    TCatalogHardwareItem model("HW");
    model.SetInternalFlashPath("\\Flash\\");
    const auto onFlash = itemWith({{"\\Flash\\", mtlPDA}});
    // A model without an SD-card path never offers that storage.
    EXPECT_EQ(onFlash->GetInstallationLocations(&model, ""), TInstallationLocationSet{ilInternalFlash});
    // Without a model no location is offered, even though the external path matches the record.
    EXPECT_EQ(onFlash->GetInstallationLocations(nullptr, "/media/SD"), TInstallationLocationSet{});

    model.SetSDCardPath("\\SDCard\\");
    const auto everywhere = itemWith({{"\\SDCard\\", mtlPDA}, {"/media/SD/", mtlExtSD}});
    EXPECT_EQ(everywhere->GetInstallationLocations(&model, "/media/SD"),
              (TInstallationLocationSet{ilSDCard, ilExternalSDCard}));
    // An empty external path never offers ilExternalSDCard, even with a matching ExtSD record.
    EXPECT_EQ(everywhere->GetInstallationLocations(&model, ""), TInstallationLocationSet{ilSDCard});
    const auto otherCard = itemWith({{"/media/SD2/", mtlExtSD}});
    // "/media/SD2/" is another volume than "/media/SD", so nothing is offered.
    EXPECT_EQ(otherCard->GetInstallationLocations(&model, "/media/SD"), TInstallationLocationSet{});

    EXPECT_EQ(onFlash->GetInstallationPath(), "\\Flash\\");
    // The PDA record "\\SDCard\\" comes first, yet the expected installation path is the ExtSD
    // key.
    EXPECT_EQ(everywhere->GetInstallationPath(), "/media/SD/");
    EXPECT_TRUE(everywhere->IsLocallyAvailable());
    // Web and shop records alone do not count as local availability.
    EXPECT_FALSE(itemWith({{"http://host/a.zip", mtlWeb}, {"http://shop", mtlShop}})->IsLocallyAvailable());
}

// Rows give the HDD and CD paths to record ("" means none) and the expected result. An existing
// HDD archive wins, then an existing CD archive. When both are recorded but missing, the result is
// empty. A lone missing HDD path is still returned, and no records give an empty result.
TEST(Availability, InstallableArchive) {
    TempFolder dir;
    const QString pc = dir.write("pc/ABC.zip", "x");
    const QString cd = dir.write("cd/ABC.zip", "x");
    // dir.file only names a path under the folder; no file is created there.
    const QString missingPc = dir.file("gone/ABC.zip");
    const QString missingCd = dir.file("nocd/ABC.zip");
    struct Case {
        QString Pc, Cd, Expected;
    } cases[] = {
        {pc, cd, pc}, {missingPc, cd, cd}, {missingPc, missingCd, ""}, {missingPc, "", missingPc}, {"", "", ""},
    };
    for (const Case& c : cases) {
        TMapItem item("ABC");
        if (!c.Pc.isEmpty())
            item.AddAvailableOnFlag(c.Pc, mtlHDD);
        if (!c.Cd.isEmpty())
            item.AddAvailableOnFlag(c.Cd, mtlCDROM);
        EXPECT_EQ(item.GetInstallableZIPFile(), c.Expected) << c.Pc.toStdString() << " " << c.Cd.toStdString();
    }
}

// Every HDD archive is deleted from disk together with its record. The web record in between
// stays, and the result is Success.
TEST(Availability, DeleteFromPCRemovesFilesAndRecords) {
    TempFolder dir;
    TMapItem item("ABC");
    const QString a = dir.write("a/ABC.zip", "x");
    const QString b = dir.write("b/ABC.zip", "x");
    item.AddAvailableOnFlag(a, mtlHDD);
    item.AddAvailableOnFlag("http://host/ABC.zip", mtlWeb);
    item.AddAvailableOnFlag(b, mtlHDD);
    EXPECT_EQ(item.DeleteFromPC(), WinError::Success);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_EQ(keysOf(item), QStringList{"http://host/ABC.zip"});

    // The first archive that cannot be deleted stops the work; its record and the rest stay.
    const QString c = dir.write("c/ABC.zip", "x");
    // The missing archive is recorded before c, so deletion stops on it with FileNotFound. c stays
    // on disk, and three records remain: the web address, the missing archive and c.
    item.AddAvailableOnFlag(dir.file("missing/ABC.zip"), mtlHDD);
    item.AddAvailableOnFlag(c, mtlHDD);
    EXPECT_EQ(item.DeleteFromPC(), WinError::FileNotFound);
    EXPECT_TRUE(QFileInfo::exists(c));
    EXPECT_EQ(keysOf(item).size(), 3);
}
