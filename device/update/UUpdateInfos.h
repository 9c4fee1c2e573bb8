#pragma once
#include "foundation/UInternetSettings.h"
#include "platform/DateTime.h"

class ICatalogController;
class TFCParameter;

// What the server says about the catalogue archive, gathered once the catalogue is loaded so that
// the presenter can tell whether a newer catalogue is there.
class TUpdateInfos {
public:
    // Settings: the stored catalogue time stamp; it outlives this object. Internet: what the
    // server is asked through.
    TUpdateInfos(const TFCParameter& Settings, TInternetServices Internet)
        : FSettings(Settings), FInternet(std::move(Internet)) {}

    // False for nullptr. Otherwise CatalogLastModified becomes the modification time the server
    // reports for the controller's catalogue address (HEAD: Last-Modified, else Date), or, when that
    // cannot be had, the settings' CatalogTimestamp; Gathered becomes True.
    bool GatherUpdateInformation(const ICatalogController* CatalogController);

    [[nodiscard]] TDateTime CatalogLastModified() const { return FCatalogLastModified; }
    [[nodiscard]] bool Gathered() const { return FGathered; }

private:
    const TFCParameter& FSettings;
    TInternetServices FInternet;
    TDateTime FCatalogLastModified = 0;
    bool FGathered = false;
};
