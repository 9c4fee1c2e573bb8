#pragma once
#include "device/base/UInstallation.h"
#include "device/catalog/UCatalogItem.h"
#include "foundation/UDataExchange.h"

#include <QList>
#include <QString>

class IProgramUpdates;
class TCatalogController;

// Which catalogue items each content view lists and the rows handed to the view. Plain functions
// over the catalogue controller and what the state subject says about the device, so they run
// without any window.
//
// Item lists do not own their items and hold each identifier once (letter case counts); rows go
// out in collection order.
struct TCatalogViewSource {
    TCatalogController& Controller;
    // The state subject holds a device object.
    bool DeviceConnected = false;
    // Where the identifiers of the breaking-update file come from; nullptr: none listed.
    IProgramUpdates* Updates = nullptr;
};

// Appends Item unless an item of its identifier is there already; true when appended.
bool AddUniqueItem(TCatalogItemList& List, TAbstractCatalogItem* Item);

// Hidden from every list: incompatible and on none of flash, SD card and PC; or only on the web
// while there is no source to take it for (no device, or a device without software for anything
// but software and components), or on no medium at all.
[[nodiscard]] bool IsItemHidden(const TCatalogViewSource& Source, const TAbstractCatalogItem* Item);
// Hidden from the software view beyond IsItemHidden. A stand-alone OS update is shown only when it
// is the latest compatible one (none known: every one hidden) and not on the flash; a patch only
// as LatestPatch of the installed software and not on the flash.
[[nodiscard]] bool IsSoftwareItemHidden(const TCatalogViewSource& Source, const TAbstractCatalogItem* Item,
                                        const TAbstractCatalogItem* LatestPatch);

void CollectInstalledMapItems(const TCatalogViewSource& Source, TCatalogItemList& Items);
void CollectAvailableMapItems(const TCatalogViewSource& Source, TCatalogItemList& Items);
void CollectAdditionalMapItems(const TCatalogViewSource& Source, TCatalogItemList& Items);
void CollectPOIItems(const TCatalogViewSource& Source, TCatalogItemList& Items);
void CollectKMLPOIItems(const TCatalogViewSource& Source, TCatalogItemList& Items);
void CollectTourItems(const TCatalogViewSource& Source, TCatalogItemList& Items);
void CollectAnnouncerItems(const TCatalogViewSource& Source, TCatalogItemList& Items);
void CollectSoftwareItems(const TCatalogViewSource& Source, TCatalogItemList& Items);

// The rows of one view. LanguageCode is lower case ("de", "en", "fr", "nl"). IncompatibleShown is
// set when a row is incompatible and on the flash or the SD card; AnyDescription when a point of
// interest has a description that is not blank.
struct TCatalogViewRows {
    QList<TDOCatalogItem> Rows;
    bool IncompatibleShown = false;
    bool AnyDescription = false;
};
[[nodiscard]] TCatalogViewRows BuildMapDataObjects(const TCatalogController& Controller, const TCatalogItemList& Items,
                                                   const QString& LanguageCode);
[[nodiscard]] TCatalogViewRows BuildPOIDataObjects(const TCatalogController& Controller, const TCatalogItemList& Items,
                                                   const QString& LanguageCode);
[[nodiscard]] TCatalogViewRows BuildTourDataObjects(const TCatalogController& Controller, const TCatalogItemList& Items,
                                                    const QString& LanguageCode);
[[nodiscard]] TCatalogViewRows BuildAnnouncerDataObjects(const TCatalogController& Controller,
                                                         const TCatalogItemList& Items, const QString& LanguageCode);
[[nodiscard]] TCatalogViewRows BuildSoftwareDataObjects(const TCatalogController& Controller,
                                                        const TCatalogItemList& Items, const QString& LanguageCode);
