// The view operations that belong to the window's collaborators: each goes to the part that owns it,
// and does nothing while that part is missing.
#include "ui/window/FMainView.h"

// The Display* views, the settings views among them, all go to the grid part; the window only
// relays the call, so what a view shows and how it switches is decided there.
void TFormMain::DisplaySettings() {
    if (FGrids)
        FGrids->DisplaySettings();
}

void TFormMain::DisplayNetworkSettings() {
    if (FGrids)
        FGrids->DisplayNetworkSettings();
}

void TFormMain::DisplayShopSettings() {
    if (FGrids)
        FGrids->DisplayShopSettings();
}

void TFormMain::DisplayInstalledMaps() {
    if (FGrids)
        FGrids->DisplayInstalledMaps();
}

void TFormMain::DisplayAvailableMaps() {
    if (FGrids)
        FGrids->DisplayAvailableMaps();
}

void TFormMain::DisplayAdditionalMaps() {
    if (FGrids)
        FGrids->DisplayAdditionalMaps();
}

void TFormMain::DisplayPOIs() {
    if (FGrids)
        FGrids->DisplayPOIs();
}

void TFormMain::DisplaySoftware() {
    if (FGrids)
        FGrids->DisplaySoftware();
}

void TFormMain::DisplayTours() {
    if (FGrids)
        FGrids->DisplayTours();
}

void TFormMain::DisplayAnnouncers() {
    if (FGrids)
        FGrids->DisplayAnnouncers();
}

void TFormMain::DisplayGPXManager() {
    if (FGrids)
        FGrids->DisplayGPXManager();
}

// Hiding and showing the catalogue items are handed to the grid part unchanged; the window keeps
// no flag of its own, so nothing here remembers which of the two came last.
void TFormMain::HideCatalogItems() {
    if (FGrids)
        FGrids->HideCatalogItems();
}

void TFormMain::ShowCatalogItems() {
    if (FGrids)
        FGrids->ShowCatalogItems();
}

// Each Populate* call hands the list by const reference straight to the grid part; the window
// keeps no copy, so refilling a list is entirely that part's business.
void TFormMain::PopulateInstalledMaps(const QList<TDOCatalogItem>& Data) {
    if (FGrids)
        FGrids->PopulateInstalledMaps(Data);
}

void TFormMain::PopulateAvailableMaps(const QList<TDOCatalogItem>& Data) {
    if (FGrids)
        FGrids->PopulateAvailableMaps(Data);
}

void TFormMain::PopulateAdditionalMaps(const QList<TDOCatalogItem>& Data) {
    if (FGrids)
        FGrids->PopulateAdditionalMaps(Data);
}

void TFormMain::PopulatePOIs(const QList<TDOCatalogItem>& Data) {
    if (FGrids)
        FGrids->PopulatePOIs(Data);
}

void TFormMain::PopulateSoftware(const QList<TDOCatalogItem>& Data) {
    if (FGrids)
        FGrids->PopulateSoftware(Data);
}

void TFormMain::PopulateTours(const QList<TDOCatalogItem>& Data) {
    if (FGrids)
        FGrids->PopulateTours(Data);
}

void TFormMain::PopulateAnnouncers(const QList<TDOCatalogItem>& Data) {
    if (FGrids)
        FGrids->PopulateAnnouncers(Data);
}

// Plugins, unlike the catalogue lists, belong to the actions part, so PopulatePlugins and
// RemovePlugin reach it and not the grids.
void TFormMain::PopulatePlugins(const QList<TDOPlugin>& Data) {
    if (FActions)
        FActions->PopulatePlugins(Data);
}

void TFormMain::RemovePlugin(const TDOPlugin& DOPlugin) {
    if (FActions)
        FActions->RemovePlugin(DOPlugin);
}

// The caller's list is emptied first, so without the grid part the caller gets an empty selection
// rather than whatever the list held before; with the part, the part receives the list already
// empty.
void TFormMain::GetSelection(QStringList& Selection) {
    Selection.clear();
    if (FGrids)
        FGrids->GetSelection(Selection);
}

// Unselecting is the grid part's, like reading the selection; the list is passed on as given.
void TFormMain::UnselectItems(const QStringList& Selection) {
    if (FGrids)
        FGrids->UnselectItems(Selection);
}

// The three Allow* calls that carry a warning message go to the actions part with both the flag
// and the text; the window looks at neither.
void TFormMain::AllowInstallation(bool Allow, const QString& WarningMessage) {
    if (FActions)
        FActions->AllowInstallation(Allow, WarningMessage);
}

void TFormMain::AllowRemoveInstalledItems(bool Allow, const QString& WarningMessage) {
    if (FActions)
        FActions->AllowRemoveInstalledItems(Allow, WarningMessage);
}

void TFormMain::AllowMoveInstalledItems(bool Allow, const QString& WarningMessage) {
    if (FActions)
        FActions->AllowMoveInstalledItems(Allow, WarningMessage);
}

// Hands one catalogue item to the grid part, whereas the Populate* calls hand over a whole list.
void TFormMain::UpdateItemAvailability(const TDOCatalogItem& DOCatalogItem) {
    if (FGrids)
        FGrids->UpdateItemAvailability(DOCatalogItem);
}

// Alerts go to the actions part with all five arguments unchanged, so their order and meaning are
// the same at both ends.
void TFormMain::ShowAlert(const QString& Caption, const QString& Text, bool IsWarning, bool IsError,
                          bool IsConfirmationNeeded) {
    if (FActions)
        FActions->ShowAlert(Caption, Text, IsWarning, IsError, IsConfirmationNeeded);
}

// Showing the current jobs belongs to the actions part, the same part that receives the progress
// calls below.
void TFormMain::ShowCurrentActions() {
    if (FActions)
        FActions->ShowCurrentActions();
}

// POI descriptions and the compatibility display are switched in the grid part; the flag is passed
// as given.
void TFormMain::EnablePOIDescription(bool Enabled) {
    if (FGrids)
        FGrids->EnablePOIDescription(Enabled);
}

void TFormMain::EnableCompatibilityDisplay(bool Enabled) {
    if (FGrids)
        FGrids->EnableCompatibilityDisplay(Enabled);
}

// The device panel's calls, from the product name down to the SD card caption, all go to the
// actions part, not the grids.
void TFormMain::SetProductName(const QString& ProductName) {
    if (FActions)
        FActions->SetProductName(ProductName);
}

void TFormMain::SetDeviceImage(const QPixmap& DeviceImage) {
    if (FActions)
        FActions->SetDeviceImage(DeviceImage);
}

void TFormMain::EnableDeviceDiskUsageStatus() {
    if (FActions)
        FActions->EnableDeviceDiskUsageStatus();
}

void TFormMain::DisableDeviceDiskUsageStatus() {
    if (FActions)
        FActions->DisableDeviceDiskUsageStatus();
}

// The percentage is passed on as given, with no range check here.
void TFormMain::SetDeviceSpaceUsage(double PercentFull) {
    if (FActions)
        FActions->SetDeviceSpaceUsage(PercentFull);
}

void TFormMain::SetDeviceInfoFreeSpace(const QString& FreeOnDevice) {
    if (FActions)
        FActions->SetDeviceInfoFreeSpace(FreeOnDevice);
}

// Enabling the SD card usage status and showing or hiding the SD card status are separate calls,
// each relayed by itself; the window does not tie one to the other.
void TFormMain::EnableSDCardDiskUsageStatus() {
    if (FActions)
        FActions->EnableSDCardDiskUsageStatus();
}

void TFormMain::DisableSDCardDiskUsageStatus() {
    if (FActions)
        FActions->DisableSDCardDiskUsageStatus();
}

void TFormMain::ShowSDCardStatus() {
    if (FActions)
        FActions->ShowSDCardStatus();
}

void TFormMain::HideSDCardStatus() {
    if (FActions)
        FActions->HideSDCardStatus();
}

void TFormMain::SetSDCardSpaceUsage(double PercentFull) {
    if (FActions)
        FActions->SetSDCardSpaceUsage(PercentFull);
}

void TFormMain::SetSDCardInfoFreeSpace(const QString& FreeOnSDCard) {
    if (FActions)
        FActions->SetSDCardInfoFreeSpace(FreeOnSDCard);
}

void TFormMain::SetSDCardCaption(const QString& Caption) {
    if (FActions)
        FActions->SetSDCardCaption(Caption);
}

// Every IViewActions permission goes to the actions part with its flag; the window keeps none of
// them, so what was last allowed can only be read back there.
void TFormMain::AllowInstallationToFlash(bool Allow) {
    if (FActions)
        FActions->AllowInstallationToFlash(Allow);
}

void TFormMain::AllowInstallationToSDCard(bool Allow) {
    if (FActions)
        FActions->AllowInstallationToSDCard(Allow);
}

void TFormMain::AllowMoveFromSDCardToFlash(bool Allow) {
    if (FActions)
        FActions->AllowMoveFromSDCardToFlash(Allow);
}

void TFormMain::AllowMoveFromFlashToSDCard(bool Allow) {
    if (FActions)
        FActions->AllowMoveFromFlashToSDCard(Allow);
}

void TFormMain::AllowDeleteFromFlash(bool Allow) {
    if (FActions)
        FActions->AllowDeleteFromFlash(Allow);
}

void TFormMain::AllowDeleteFromSDCard(bool Allow) {
    if (FActions)
        FActions->AllowDeleteFromSDCard(Allow);
}

void TFormMain::AllowDeleteFromPC(bool Allow) {
    if (FActions)
        FActions->AllowDeleteFromPC(Allow);
}

// The preview permissions are calls apart from the real installation and deletion ones above and
// are relayed separately.
void TFormMain::AllowPreviewInstallationToFlash(bool Allow) {
    if (FActions)
        FActions->AllowPreviewInstallationToFlash(Allow);
}

void TFormMain::AllowPreviewInstallationToSDCard(bool Allow) {
    if (FActions)
        FActions->AllowPreviewInstallationToSDCard(Allow);
}

void TFormMain::AllowPreviewDeleteFromFlash(bool Allow) {
    if (FActions)
        FActions->AllowPreviewDeleteFromFlash(Allow);
}

void TFormMain::AllowPreviewDeleteFromSDCard(bool Allow) {
    if (FActions)
        FActions->AllowPreviewDeleteFromSDCard(Allow);
}

void TFormMain::AllowTheftProtection(bool Allow) {
    if (FActions)
        FActions->AllowTheftProtection(Allow);
}

void TFormMain::AllowNewestMap(bool Allow) {
    if (FActions)
        FActions->AllowNewestMap(Allow);
}

void TFormMain::AllowHelp(bool Allow) {
    if (FActions)
        FActions->AllowHelp(Allow);
}

void TFormMain::AllowBackupManager(bool Allow) {
    if (FActions)
        FActions->AllowBackupManager(Allow);
}

void TFormMain::AllowTrainingManager(bool Allow) {
    if (FActions)
        FActions->AllowTrainingManager(Allow);
}

// The GPX manager permissions are the actions part's as well, although displaying the GPX manager
// view goes to the grid part.
void TFormMain::AllowGPXManager(bool Allow) {
    if (FActions)
        FActions->AllowGPXManager(Allow);
}

void TFormMain::AllowGpxFileImport(bool Allow) {
    if (FActions)
        FActions->AllowGpxFileImport(Allow);
}

void TFormMain::AllowGpxFileBackup(bool Allow) {
    if (FActions)
        FActions->AllowGpxFileBackup(Allow);
}

void TFormMain::AllowGpxFileEdit(bool Allow) {
    if (FActions)
        FActions->AllowGpxFileEdit(Allow);
}

void TFormMain::AllowGpxFileShowFolder(bool Allow) {
    if (FActions)
        FActions->AllowGpxFileShowFolder(Allow);
}

void TFormMain::CreateProgress(std::unique_ptr<TDOJobProgress> DOJobProgress) {
    // Without the job list the object handed over is freed here.
    if (FActions)
        FActions->CreateProgress(std::move(DOJobProgress));
}

// Takes a raw pointer and no ownership, unlike CreateProgress, which handed the object over.
void TFormMain::UpdateProgress(TDOJobProgress* DOJobProgress) {
    if (FActions)
        FActions->UpdateProgress(DOJobProgress);
}

// Removal also passes only a raw pointer; whether the object is freed then is up to the part that
// holds it.
void TFormMain::RemoveProgress(TDOJobProgress* DOJobProgress) {
    if (FActions)
        FActions->RemoveProgress(DOJobProgress);
}

// The IExecuteAction requests go to the actions part rather than to the presenter the window
// holds; the window only relays them.
void TFormMain::RequestSoftwareView() {
    if (FActions)
        FActions->RequestSoftwareView();
}

void TFormMain::RequestInstalledMapsView() {
    if (FActions)
        FActions->RequestInstalledMapsView();
}

void TFormMain::RequestAvailableMapsView() {
    if (FActions)
        FActions->RequestAvailableMapsView();
}

void TFormMain::RequestAdditionalMapsView() {
    if (FActions)
        FActions->RequestAdditionalMapsView();
}

void TFormMain::RequestPOIView() {
    if (FActions)
        FActions->RequestPOIView();
}

void TFormMain::RequestTourView() {
    if (FActions)
        FActions->RequestTourView();
}

void TFormMain::RequestAnnouncerView() {
    if (FActions)
        FActions->RequestAnnouncerView();
}

void TFormMain::RequestGpxManagerView() {
    if (FActions)
        FActions->RequestGpxManagerView();
}

void TFormMain::RequestTrainingManagerView() {
    if (FActions)
        FActions->RequestTrainingManagerView();
}

void TFormMain::RequestTourPortal() {
    if (FActions)
        FActions->RequestTourPortal();
}

// The three settings requests are relayed the same way as the view requests above.
void TFormMain::RequestGeneralSettingsView() {
    if (FActions)
        FActions->RequestGeneralSettingsView();
}

void TFormMain::RequestNetworkSettingsView() {
    if (FActions)
        FActions->RequestNetworkSettingsView();
}

void TFormMain::RequestShopSettingsView() {
    if (FActions)
        FActions->RequestShopSettingsView();
}
