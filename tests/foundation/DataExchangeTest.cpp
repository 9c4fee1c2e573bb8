/*
 * Checks the defaults of the plain data objects that pass settings, catalogue rows, job progress
 * and device backup or restore requests between layers. Each setting is a Value with its own
 * Changed flag, which starts false. Writing a Value does not touch the flag, so the code that
 * edits a setting has to set Changed itself.
 */
#include "foundation/UDataExchange.h"

#include <gtest/gtest.h>

// A fresh settings object reports nothing as changed, so saving it would write nothing back.
TEST(DataExchange, FreshSettingsObjectsHoldEmptyUnchangedValues) {
    const TDOSettings settings;
    EXPECT_TRUE(settings.SearchDirectories.Value.isEmpty());
    EXPECT_TRUE(settings.DownloadDirectory.Value.isEmpty());
    EXPECT_FALSE(settings.EnableAutomaticUpdates.Value);
    for (const bool changed : {settings.EnableAutomaticUpdates.Changed, settings.NotifyNavigatorUpdates.Changed,
                               settings.DownloadDirectory.Changed, settings.SearchDirectories.Changed})
        EXPECT_FALSE(changed);

    const TDONetworkSettings network;
    EXPECT_EQ(network.HTTPProxyPort.Value, 0);
    EXPECT_EQ(network.SSLProxyPort.Value, 0);
    for (const bool changed :
         {network.HTTPProxyServer.Changed, network.HTTPProxyPort.Changed, network.HTTPProxyUserName.Changed,
          network.HTTPProxyPassword.Changed, network.SSLProxyServer.Changed, network.SSLProxyPort.Changed,
          network.SSLProxyUserName.Changed, network.SSLProxyPassword.Changed, network.UseProxyServer.Changed,
          network.InheritProxySettings.Changed})
        EXPECT_FALSE(changed);

    const TDOShopSettings shop;
    for (const bool changed :
         {shop.Login.Changed, shop.Password.Changed, shop.SaveLoginData.Changed, shop.AutoLogin.Changed})
        EXPECT_FALSE(changed);
}

TEST(DataExchange, WritingAValueLeavesItsChangedFlagAsItWas) {
    TDOSettings settings;
    // Appending to the list or assigning the string changes only Value.
    settings.SearchDirectories.Value << "/media/maps";
    settings.DownloadDirectory.Value = "/home/u/Downloads";
    EXPECT_FALSE(settings.SearchDirectories.Changed);
    EXPECT_FALSE(settings.DownloadDirectory.Changed);

    settings.DownloadDirectory.Changed = true;
    // Clearing Value later does not reset a flag that was already set.
    settings.DownloadDirectory.Value.clear();
    EXPECT_TRUE(settings.DownloadDirectory.Changed);
}

TEST(DataExchange, RowsAndRequestsStartEmpty) {
    const TDOCatalogItem row;
    EXPECT_EQ(row.Size, 0);
    EXPECT_FALSE(row.IsCompatible || row.OnDevice || row.OnSDCard || row.OnPC || row.OnLine || row.OnLineUpdate ||
                 row.OnDVD || row.InShop || row.UpdateExists);
    const TDOJobProgress progress;
    EXPECT_EQ(progress.PercentDone, 0);
    EXPECT_FALSE(progress.IsActive || progress.Aborted);
    const TDODeviceRestore restore;
    // Restore and backup requests start with null pointers, so code reading them must check for
    // null until the chosen card or set is filled in.
    EXPECT_EQ(restore.ChosenSDCard, nullptr);
    EXPECT_EQ(restore.ChosenBackupSet, nullptr);
    EXPECT_EQ(restore.AvailableBackupSets, nullptr);
    const TDODeviceBackup backup;
    EXPECT_EQ(backup.ChosenSDCard, nullptr);
    EXPECT_TRUE(backup.AvailableSDCards.isEmpty());
}
