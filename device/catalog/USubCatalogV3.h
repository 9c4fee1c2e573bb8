#pragma once
#include <QString>
#include <memory>
#include <vector>

class TFCParameter;
class TKMLPOIItem;

// Items read from sub-catalogues, in the order read; whoever loads them owns them until they go
// into the item container.
using TKMLPOIItemList = std::vector<std::unique_ptr<TKMLPOIItem>>;

// Reader of the version-3 sub-catalogues that describe users' KML point-of-interest packages,
// found in the download folder. Texts are read in the language of the user interface; a package
// file named by an item's coverage is recorded when it lies in the download folder.
class TSubCatalogV3 {
public:
    // Settings: the language of the user interface and the download folder; it outlives the reader.
    explicit TSubCatalogV3(const TFCParameter& Settings) : FSettings(Settings) {}

    // The most a sub-catalogue holds: one describes a user's few point-of-interest packages in a
    // few kilobytes. Every "*.xml" of the search folders is looked at on each connection; a larger
    // one is never read and is no sub-catalogue.
    static constexpr qint64 MaxFileBytes = qint64(8) * 1024 * 1024;

    // A ".xml" file (any letter case) of at most MaxFileBytes with root "Catalog" whose "Version"
    // is 3.<something>.
    [[nodiscard]] static bool HasCatalogVersionV3(const QString& XMLFile);
    // Appends the file's items to the list. False for a file that is not a version-3 sub-catalogue
    // or holds an item that cannot be read; the items appended before the failure stay.
    bool LoadKMLPOICatalog(const QString& XMLFile, TKMLPOIItemList* CreatedKMLPOIItems) const;
    // Every "*.xml" file of the folder but the main catalogue files ("Cat5.xml", "catalog.xml");
    // true when each of them loaded (also when there was none). False for a missing list or folder.
    bool LoadKMLPOICatalogs(TKMLPOIItemList* CreatedKMLPOIItems, const QString& DownloadDir) const;

private:
    const TFCParameter& FSettings;
};
