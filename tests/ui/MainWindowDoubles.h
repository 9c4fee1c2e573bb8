/*
 * Two recording classes implement the window's grid and action interfaces. Each override turns its
 * call into one text entry and appends it through TRecordingPart: the method name, then its
 * arguments as a count, "true"/"false" or the raw text. Tests read the shared list and compare it
 * with the sequence they expect. Queries such as HasActiveLevel and Grid return fields the test
 * sets and are not logged. FitToContent can throw on request, GetSelection adds to the caller's
 * list, and CreateProgress keeps the job entries it is handed.
 */
#pragma once
// Recording stand-ins for the main window's two collaborators: every call the window hands them
// is written, with its arguments, to one log shared with the test (and with each other, so the
// order across both shows).
#include "ui/window/UMainWindowParts.h"

#include <QStringList>
#include <QWidget>
#include <memory>
#include <stdexcept>
#include <vector>

class TRecordingPart {
public:
    // The test keeps its own shared_ptr to the same list. Handing one pointer to both parts puts
    // their entries into a single list in call order.
    explicit TRecordingPart(std::shared_ptr<QStringList> Log) : FLog(std::move(Log)) {}

protected:
    // Const because the list is reached through the pointer, so even const queries could log if
    // needed.
    void Record(const QString& Entry) const { *FLog << Entry; }
    // Gives lowercase words, so entries read like "AllowHelp true".
    static QString Flag(bool Value) { return Value ? QStringLiteral("true") : QStringLiteral("false"); }

private:
    std::shared_ptr<QStringList> FLog;
};

class TRecordingGrids : public IMainWindowGrids, public TRecordingPart {
public:
    using TRecordingPart::TRecordingPart;
    // Returned by HasActiveLevel without being logged.
    bool ActiveLevel = false;
    // When set, FitToContent logs its entry and then throws, so the log shows the attempt even
    // though the caller sees a failure.
    bool FitThrows = false;
    // Returned by Grid(); null until the test sets a widget.
    QWidget* GridWidget = nullptr;

    void SetHeaderHints() override { Record(QStringLiteral("SetHeaderHints")); }
    bool HasActiveLevel() const override { return ActiveLevel; }
    void FitToContent() override {
        Record(QStringLiteral("FitToContent"));
        if (FitThrows)
            throw std::runtime_error("fit failed");
    }
    QWidget* Grid() const override { return GridWidget; }
    void DisplaySettings() override { Record(QStringLiteral("DisplaySettings")); }
    void DisplayNetworkSettings() override { Record(QStringLiteral("DisplayNetworkSettings")); }
    void DisplayShopSettings() override { Record(QStringLiteral("DisplayShopSettings")); }
    void DisplayInstalledMaps() override { Record(QStringLiteral("DisplayInstalledMaps")); }
    void DisplayAvailableMaps() override { Record(QStringLiteral("DisplayAvailableMaps")); }
    void DisplayAdditionalMaps() override { Record(QStringLiteral("DisplayAdditionalMaps")); }
    void DisplayPOIs() override { Record(QStringLiteral("DisplayPOIs")); }
    void DisplaySoftware() override { Record(QStringLiteral("DisplaySoftware")); }
    void DisplayTours() override { Record(QStringLiteral("DisplayTours")); }
    void DisplayAnnouncers() override { Record(QStringLiteral("DisplayAnnouncers")); }
    void DisplayGPXManager() override { Record(QStringLiteral("DisplayGPXManager")); }
    void HideCatalogItems() override { Record(QStringLiteral("HideCatalogItems")); }
    void ShowCatalogItems() override { Record(QStringLiteral("ShowCatalogItems")); }
    // The populate entries log only the count, e.g. "PopulatePOIs 3" for three items.
    void PopulateInstalledMaps(const QList<TDOCatalogItem>& Data) override {
        Record(QStringLiteral("PopulateInstalledMaps ") + QString::number(Data.size()));
    }
    void PopulateAvailableMaps(const QList<TDOCatalogItem>& Data) override {
        Record(QStringLiteral("PopulateAvailableMaps ") + QString::number(Data.size()));
    }
    void PopulateAdditionalMaps(const QList<TDOCatalogItem>& Data) override {
        Record(QStringLiteral("PopulateAdditionalMaps ") + QString::number(Data.size()));
    }
    void PopulatePOIs(const QList<TDOCatalogItem>& Data) override {
        Record(QStringLiteral("PopulatePOIs ") + QString::number(Data.size()));
    }
    void PopulateSoftware(const QList<TDOCatalogItem>& Data) override {
        Record(QStringLiteral("PopulateSoftware ") + QString::number(Data.size()));
    }
    void PopulateTours(const QList<TDOCatalogItem>& Data) override {
        Record(QStringLiteral("PopulateTours ") + QString::number(Data.size()));
    }
    void PopulateAnnouncers(const QList<TDOCatalogItem>& Data) override {
        Record(QStringLiteral("PopulateAnnouncers ") + QString::number(Data.size()));
    }
    // Logs whatever the caller passed in, joined with commas, then appends MAP_1. An empty list
    // logs "GetSelection " with a trailing space and comes back as ["MAP_1"], so the caller always
    // sees at least one selected item.
    void GetSelection(QStringList& Selection) override {
        Record(QStringLiteral("GetSelection ") + Selection.join(","));
        Selection << QStringLiteral("MAP_1");
    }
    // After GetSelection above, a matching call logs "UnselectItems MAP_1".
    void UnselectItems(const QStringList& Selection) override {
        Record(QStringLiteral("UnselectItems ") + Selection.join(","));
    }
    // The item's contents are not logged, only the fixed word "item".
    void UpdateItemAvailability(const TDOCatalogItem& DOCatalogItem) override {
        Record(QStringLiteral("UpdateItemAvailability ") + QStringLiteral("item"));
    }
    void EnablePOIDescription(bool Enabled) override {
        Record(QStringLiteral("EnablePOIDescription ") + Flag(Enabled));
    }
    void EnableCompatibilityDisplay(bool Enabled) override {
        Record(QStringLiteral("EnableCompatibilityDisplay ") + Flag(Enabled));
    }
};

// Logs every window action call and keeps the job entries it is handed. The Request methods log
// only their name, so a test sees the order in which the window asked for each view.
class TRecordingActions : public IMainWindowActions, public TRecordingPart {
public:
    using TRecordingPart::TRecordingPart;
    // The job entries handed over, kept as the real part keeps them.
    std::vector<std::unique_ptr<TDOJobProgress>> Progress;

    void CreateJobList() override { Record(QStringLiteral("CreateJobList")); }
    void ResizeJobArea() override { Record(QStringLiteral("ResizeJobArea")); }
    void ReleaseJobList() override { Record(QStringLiteral("ReleaseJobList")); }
    void PopulatePlugins(const QList<TDOPlugin>& Data) override {
        Record(QStringLiteral("PopulatePlugins ") + QString::number(Data.size()));
    }
    // Only the fact of the removal is logged; the plug-in's name and index are not.
    void RemovePlugin(const TDOPlugin& DOPlugin) override {
        Record(QStringLiteral("RemovePlugin ") + QStringLiteral("item"));
    }
    // The entry is the flag and then the warning, e.g. "AllowInstallation true low space". An
    // empty warning leaves a trailing space: "AllowInstallation false ".
    void AllowInstallation(bool Allow, const QString& WarningMessage) override {
        Record(QStringLiteral("AllowInstallation ") + Flag(Allow) + QStringLiteral(" ") + WarningMessage);
    }
    void AllowRemoveInstalledItems(bool Allow, const QString& WarningMessage) override {
        Record(QStringLiteral("AllowRemoveInstalledItems ") + Flag(Allow) + QStringLiteral(" ") + WarningMessage);
    }
    void AllowMoveInstalledItems(bool Allow, const QString& WarningMessage) override {
        Record(QStringLiteral("AllowMoveInstalledItems ") + Flag(Allow) + QStringLiteral(" ") + WarningMessage);
    }
    // The flags come in the order warning, error, confirmation, e.g. "ShowAlert Caption Text true
    // false false".
    void ShowAlert(const QString& Caption, const QString& Text, bool IsWarning, bool IsError,
                   bool IsConfirmationNeeded) override {
        Record(QStringLiteral("ShowAlert ") + Caption + QStringLiteral(" ") + Text + QStringLiteral(" ") +
               Flag(IsWarning) + QStringLiteral(" ") + Flag(IsError) + QStringLiteral(" ") +
               Flag(IsConfirmationNeeded));
    }
    void ShowCurrentActions() override { Record(QStringLiteral("ShowCurrentActions")); }
    void SetProductName(const QString& ProductName) override {
        Record(QStringLiteral("SetProductName ") + ProductName);
    }
    // Only the width is logged, e.g. 20 for a 20x10 picture.
    void SetDeviceImage(const QPixmap& DeviceImage) override {
        Record(QStringLiteral("SetDeviceImage ") + QString::number(DeviceImage.width()));
    }
    void EnableDeviceDiskUsageStatus() override { Record(QStringLiteral("EnableDeviceDiskUsageStatus")); }
    void DisableDeviceDiskUsageStatus() override { Record(QStringLiteral("DisableDeviceDiskUsageStatus")); }
    // QString::number uses the shortest form, so 42.5 logs as "42.5" and 50 logs as "50".
    void SetDeviceSpaceUsage(double PercentFull) override {
        Record(QStringLiteral("SetDeviceSpaceUsage ") + QString::number(PercentFull));
    }
    void SetDeviceInfoFreeSpace(const QString& FreeOnDevice) override {
        Record(QStringLiteral("SetDeviceInfoFreeSpace ") + FreeOnDevice);
    }
    void EnableSDCardDiskUsageStatus() override { Record(QStringLiteral("EnableSDCardDiskUsageStatus")); }
    void DisableSDCardDiskUsageStatus() override { Record(QStringLiteral("DisableSDCardDiskUsageStatus")); }
    void ShowSDCardStatus() override { Record(QStringLiteral("ShowSDCardStatus")); }
    void HideSDCardStatus() override { Record(QStringLiteral("HideSDCardStatus")); }
    void SetSDCardSpaceUsage(double PercentFull) override {
        Record(QStringLiteral("SetSDCardSpaceUsage ") + QString::number(PercentFull));
    }
    void SetSDCardInfoFreeSpace(const QString& FreeOnSDCard) override {
        Record(QStringLiteral("SetSDCardInfoFreeSpace ") + FreeOnSDCard);
    }
    void SetSDCardCaption(const QString& Caption) override { Record(QStringLiteral("SetSDCardCaption ") + Caption); }
    // Each Allow switch logs its name and the flag, e.g. "AllowInstallationToFlash false".
    void AllowInstallationToFlash(bool Allow) override {
        Record(QStringLiteral("AllowInstallationToFlash ") + Flag(Allow));
    }
    void AllowInstallationToSDCard(bool Allow) override {
        Record(QStringLiteral("AllowInstallationToSDCard ") + Flag(Allow));
    }
    void AllowMoveFromSDCardToFlash(bool Allow) override {
        Record(QStringLiteral("AllowMoveFromSDCardToFlash ") + Flag(Allow));
    }
    void AllowMoveFromFlashToSDCard(bool Allow) override {
        Record(QStringLiteral("AllowMoveFromFlashToSDCard ") + Flag(Allow));
    }
    void AllowDeleteFromFlash(bool Allow) override { Record(QStringLiteral("AllowDeleteFromFlash ") + Flag(Allow)); }
    void AllowDeleteFromSDCard(bool Allow) override { Record(QStringLiteral("AllowDeleteFromSDCard ") + Flag(Allow)); }
    void AllowDeleteFromPC(bool Allow) override { Record(QStringLiteral("AllowDeleteFromPC ") + Flag(Allow)); }
    void AllowPreviewInstallationToFlash(bool Allow) override {
        Record(QStringLiteral("AllowPreviewInstallationToFlash ") + Flag(Allow));
    }
    void AllowPreviewInstallationToSDCard(bool Allow) override {
        Record(QStringLiteral("AllowPreviewInstallationToSDCard ") + Flag(Allow));
    }
    void AllowPreviewDeleteFromFlash(bool Allow) override {
        Record(QStringLiteral("AllowPreviewDeleteFromFlash ") + Flag(Allow));
    }
    void AllowPreviewDeleteFromSDCard(bool Allow) override {
        Record(QStringLiteral("AllowPreviewDeleteFromSDCard ") + Flag(Allow));
    }
    void AllowTheftProtection(bool Allow) override { Record(QStringLiteral("AllowTheftProtection ") + Flag(Allow)); }
    void AllowNewestMap(bool Allow) override { Record(QStringLiteral("AllowNewestMap ") + Flag(Allow)); }
    void AllowHelp(bool Allow) override { Record(QStringLiteral("AllowHelp ") + Flag(Allow)); }
    void AllowBackupManager(bool Allow) override { Record(QStringLiteral("AllowBackupManager ") + Flag(Allow)); }
    void AllowTrainingManager(bool Allow) override { Record(QStringLiteral("AllowTrainingManager ") + Flag(Allow)); }
    void AllowGPXManager(bool Allow) override { Record(QStringLiteral("AllowGPXManager ") + Flag(Allow)); }
    void AllowGpxFileImport(bool Allow) override { Record(QStringLiteral("AllowGpxFileImport ") + Flag(Allow)); }
    void AllowGpxFileBackup(bool Allow) override { Record(QStringLiteral("AllowGpxFileBackup ") + Flag(Allow)); }
    void AllowGpxFileEdit(bool Allow) override { Record(QStringLiteral("AllowGpxFileEdit ") + Flag(Allow)); }
    void AllowGpxFileShowFolder(bool Allow) override {
        Record(QStringLiteral("AllowGpxFileShowFolder ") + Flag(Allow));
    }
    // The description is read before the move, which then hands ownership to Progress. Pointers
    // later passed to UpdateProgress or RemoveProgress can then refer to entries kept here.
    void CreateProgress(std::unique_ptr<TDOJobProgress> DOJobProgress) override {
        Record(QStringLiteral("CreateProgress ") + DOJobProgress->Description);
        Progress.push_back(std::move(DOJobProgress));
    }
    void UpdateProgress(TDOJobProgress* DOJobProgress) override {
        Record(QStringLiteral("UpdateProgress ") + DOJobProgress->Description);
    }
    // Only logs; the entry stays in Progress and is freed with this object.
    void RemoveProgress(TDOJobProgress* DOJobProgress) override {
        Record(QStringLiteral("RemoveProgress ") + DOJobProgress->Description);
    }
    void RequestSoftwareView() override { Record(QStringLiteral("RequestSoftwareView")); }
    void RequestInstalledMapsView() override { Record(QStringLiteral("RequestInstalledMapsView")); }
    void RequestAvailableMapsView() override { Record(QStringLiteral("RequestAvailableMapsView")); }
    void RequestAdditionalMapsView() override { Record(QStringLiteral("RequestAdditionalMapsView")); }
    void RequestPOIView() override { Record(QStringLiteral("RequestPOIView")); }
    void RequestTourView() override { Record(QStringLiteral("RequestTourView")); }
    void RequestAnnouncerView() override { Record(QStringLiteral("RequestAnnouncerView")); }
    void RequestGpxManagerView() override { Record(QStringLiteral("RequestGpxManagerView")); }
    void RequestTrainingManagerView() override { Record(QStringLiteral("RequestTrainingManagerView")); }
    void RequestTourPortal() override { Record(QStringLiteral("RequestTourPortal")); }
    void RequestGeneralSettingsView() override { Record(QStringLiteral("RequestGeneralSettingsView")); }
    void RequestNetworkSettingsView() override { Record(QStringLiteral("RequestNetworkSettingsView")); }
    void RequestShopSettingsView() override { Record(QStringLiteral("RequestShopSettingsView")); }
};
