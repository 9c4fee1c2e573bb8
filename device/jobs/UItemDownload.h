#pragma once
#include "foundation/UInternetInterface.h"

#include <QString>

class IProgress;
class TAbstractCatalogItem;

// Codes of a package download besides 0 and the transfer's own.
namespace ItemDownloadResult {
constexpr int Raised = 8000;         // the download routine raised an exception
constexpr int FileMissing = 8001;    // the download left no file
constexpr int InvalidArchive = 8002; // the file is no valid zip archive (it was deleted)
} // namespace ItemDownloadResult

// Fetches the item's zip package (named after its identifier) through Net into Folder and checks it: 0 when the
// package is there and is a valid zip archive; 87 without an item; 10000 for an identifier that is
// no plain file name; 8001, 8002 or 8000 as above; else the transfer's code. SkipExisting keeps a
// package already in the folder instead of fetching it again. The caller records the package.
[[nodiscard]] int DownloadItemPackage(const TInternetServices& Net, const TAbstractCatalogItem* Item,
                                      const QString& Folder, IProgress* Progress,
                                      const TInternetCredentials& Credentials = {}, bool SkipExisting = false);
// Where DownloadItemPackage puts the item's package in Folder.
[[nodiscard]] QString ItemPackagePath(const TAbstractCatalogItem* Item, const QString& Folder);
