/*
 * Asks the server when the catalogue archive last changed, falls back to the stored catalogue time
 * stamp when it cannot answer, and marks the information as gathered.
 */
#include "device/update/UUpdateInfos.h"

#include "device/catalog/UCatalogControllerIntf.h"
#include "foundation/UInternetInterface.h"
#include "foundation/UParameter.h"

bool TUpdateInfos::GatherUpdateInformation(const ICatalogController* CatalogController) {
    if (!CatalogController)
        return false;
    TDateTime serverTime = 0;
    FCatalogLastModified = GetInternetFileTime(FInternet, CatalogController->GetCatalogDownloadURL(), serverTime)
                               ? serverTime
                               : FSettings.CatalogTimestamp();
    FGathered = true;
    return true;
}
