/*
 * Tests catalog items directly, with no files. The tests cover version numbers, whether a newer
 * fetchable version exists in a dictionary of items, which patch counts as latest or installed,
 * and how items are classified, compared and named for installation.
 */
#include "device/catalog/UCatalogItems.h"

#include "device/QtPrinters.h"
#include <gtest/gtest.h>

TEST(SoftwareItem, VersionNumbersAndUpdates) {
    TSoftwareItem older("SW_4_9_99");
    older.SetVersion(4, 9, 99);
    TSoftwareItem newer("SW_4_10_2");
    newer.SetVersion(4, 10, 2);
    // Major * 10000 + minor * 100 + patch: 4 * 10000 + 9 * 100 + 99 = 40999, and 4 * 10000 + 10 *
    // 100 + 2 = 41002.
    EXPECT_EQ(older.VersionNumber(), 40999);
    EXPECT_EQ(newer.VersionNumber(), 41002);

    TMapItem notSoftware("MAP");
    const TCatalogItemDictionary items{
        {older.Identifier(), &older}, {newer.Identifier(), &newer}, {notSoftware.Identifier(), &notSoftware}};
    // The dictionary also holds a map item, which the update check must pass over.
    EXPECT_FALSE(older.UpdateAvailable(items)) << "the newer version cannot be fetched from anywhere";
    // A web source makes the newer version fetchable, so the older one now has an update.
    newer.AddAvailableOnFlag("http://host/SW_4_10_2.zip", mtlWeb);
    EXPECT_TRUE(older.UpdateAvailable(items));
    EXPECT_FALSE(newer.UpdateAvailable(items));
    // Being on the device does not make a version fetchable.
    TSoftwareItem installedOnly("SW_5");
    installedOnly.SetVersion(5, 0, 0);
    installedOnly.AddAvailableOnFlag("\\Flash\\", mtlPDA);
    // The dictionary key need not match the item's identifier. A version present only on the
    // device (mtlPDA) offers no update, and no sources are recorded.
    EXPECT_FALSE(newer.UpdateAvailable({{"SW_5", &installedOnly}}));
    EXPECT_TRUE(newer.GetUpdateAvailableOn().empty());
}

TEST(SoftwareItem, LatestPatchPrefersTheNewestFetchablePatch) {
    TSoftwareItem software("SW");
    TPatchItem p1("P1"), p2("P2"), p3("P3");
    for (TPatchItem* p : {&p1, &p2, &p3}) {
        p->SetPatchFor(&software);
        software.AddPatch(p);
    }
    // No patch has a source yet, so there is no latest patch.
    EXPECT_EQ(software.GetLatestPatch(), nullptr);
    p1.AddAvailableOnFlag("http://host/P1.zip", mtlWeb);
    p2.AddAvailableOnFlag("/cd/P2.zip", mtlCDROM);
    // The newest patch that has any source wins over an older one on the web.
    EXPECT_EQ(software.GetLatestPatch(), &p2);
    p3.AddAvailableOnFlag("/dl/P3.zip", mtlHDD);
    EXPECT_EQ(software.GetLatestPatch(), &p3);

    // A patch counts as installed only once it carries the mtlPDA flag.
    EXPECT_EQ(software.GetLatestInstalledPatch(), nullptr);
    p1.AddAvailableOnFlag("\\Flash\\", mtlPDA);
    p2.AddAvailableOnFlag("\\Flash\\", mtlPDA);
    EXPECT_EQ(software.GetLatestInstalledPatch(), &p2);
    p2.SetPatchFor(nullptr);
    // P2 is still in the list, but with its back-reference cleared it is no longer taken as
    // installed.
    EXPECT_EQ(software.GetLatestInstalledPatch(), &p1);
}

TEST(SoftwareItem, RegularSoftwareAndComparer) {
    TSoftwareItem software("SW");
    TPatchItem patch("P");
    TStandAloneOSUpdateItem os("OS");
    TComponentItem component("C");
    EXPECT_TRUE(TAbstractCatalogItem::IsRegularSoftwareItem(&software));
    // A patch, an OS update, a component and null all count as not regular.
    const TAbstractCatalogItem* others[] = {&patch, &os, &component, nullptr};
    for (const TAbstractCatalogItem* other : others)
        EXPECT_FALSE(TAbstractCatalogItem::IsRegularSoftwareItem(other));

    TMapItem same("SW"), otherCase("sw");
    // Items of different kinds compare equal when their identifiers match, and a difference in
    // case alone gives -1.
    EXPECT_EQ(TAbstractCatalogItemComparer::Compare(&software, &same), 0);
    EXPECT_EQ(TAbstractCatalogItemComparer::Compare(&software, &otherCase), -1);
    EXPECT_EQ(software.InstallTargetName(), "SoftwareItems");
    EXPECT_EQ(component.InstallTargetName(), "SoftwareComponents");
}
