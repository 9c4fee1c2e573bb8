#pragma once
#include <QString>
#include <memory>
#include <vector>

class TKMLPOIItem;

// Items read from sub-catalogues, in the order read; whoever loads them owns them until they go
// into the item container.
using TKMLPOIItemList = std::vector<std::unique_ptr<TKMLPOIItem>>;

// Reader of the version-3 sub-catalogues that describe users' KML point-of-interest packages,
// found in the download folder. Texts are read in the language of the user interface; a package
// file named by an item's coverage is recorded when it lies in the download folder.
class TSubCatalogV3 {
public:
    // A ".xml" file (any letter case) with root "Catalog" whose "Version" is 3.<something>.
    [[nodiscard]] static bool HasCatalogVersionV3(const QString& XMLFile);
    // Appends the file's items to the list. False for a file that is not a version-3 sub-catalogue
    // or holds an item that cannot be read; the items appended before the failure stay.
    static bool LoadKMLPOICatalog(const QString& XMLFile, TKMLPOIItemList* CreatedKMLPOIItems);
    // Every "*.xml" file of the folder but the main catalogue files ("Cat5.xml", "catalog.xml");
    // true when each of them loaded (also when there was none). False for a missing list or folder.
    static bool LoadKMLPOICatalogs(TKMLPOIItemList* CreatedKMLPOIItems, const QString& DownloadDir);
};
