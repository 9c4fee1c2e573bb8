/*
 * Declares one object that implements all six main-window interfaces with empty bodies, so the
 * presenter can call any face before a window exists or after it let go of it. Getters answer
 * nothing: the client area is null and a requested selection comes back empty. NullMainViewFaces
 * hands out one static instance for every face, so all six pointers address the same object seen
 * through different bases.
 */
#pragma once
#include "app/core/UMainViewFaces.h"

// A main window of six faces that do nothing and answer empty. It stands in for the window until
// one exists and after the presenter let go of it.
class TNullMainView : public IView,
                      public IViewMain,
                      public IViewDevice,
                      public IViewActions,
                      public IViewGpxManager,
                      public IViewProgress {
public:
    // Answers this object converted to each of its six bases; every pointer is non-null and stays
    // valid as long as the object lives.
    [[nodiscard]] TMainViewFaces Faces();

    // IView
    QWidget* GetClientArea() override { return nullptr; }
    // Shows nothing; together with the null client area this leaves callers nowhere to place
    // content.
    void Show(QWidget*) override {}
    // IViewMain
    void SetPresenter(std::shared_ptr<IPresenterMain>) override {}
    // Switching views does nothing and keeps no record of which view was asked for.
    void DisplaySettings() override {}
    void DisplayNetworkSettings() override {}
    void DisplayShopSettings() override {}
    void DisplayInstalledMaps() override {}
    void DisplayAvailableMaps() override {}
    void DisplayAdditionalMaps() override {}
    void DisplayPOIs() override {}
    void DisplaySoftware() override {}
    void DisplayTours() override {}
    void DisplayAnnouncers() override {}
    void DisplayGPXManager() override {}
    void HideCatalogItems() override {}
    void ShowCatalogItems() override {}
    // The rows handed in are neither kept nor shown, so nothing refers to the list after the call.
    void PopulateInstalledMaps(const QList<TDOCatalogItem>&) override {}
    void PopulateAvailableMaps(const QList<TDOCatalogItem>&) override {}
    void PopulateAdditionalMaps(const QList<TDOCatalogItem>&) override {}
    void PopulatePOIs(const QList<TDOCatalogItem>&) override {}
    void PopulateSoftware(const QList<TDOCatalogItem>&) override {}
    void PopulateTours(const QList<TDOCatalogItem>&) override {}
    void PopulateAnnouncers(const QList<TDOCatalogItem>&) override {}
    void PopulatePlugins(const QList<TDOPlugin>&) override {}
    void RemovePlugin(const TDOPlugin&) override {}
    // Clears Selection rather than leaving it as it came, so a caller that passes a filled list
    // gets back no selected items.
    void GetSelection(QStringList& Selection) override { Selection.clear(); }
    void UnselectItems(const QStringList&) override {}
    // The enabling calls and their hint texts are dropped, so no install, remove or move command
    // is offered through this face.
    void AllowInstallation(bool, const QString&) override {}
    void AllowRemoveInstalledItems(bool, const QString&) override {}
    void AllowMoveInstalledItems(bool, const QString&) override {}
    void UpdateItemAvailability(const TDOCatalogItem&) override {}
    // Alerts are dropped, so a message sent through this face never reaches the user.
    void ShowAlert(const QString&, const QString&, bool, bool, bool) override {}
    // The stream is neither read nor kept.
    void ShowProductNews(QIODevice*, const QString&) override {}
    void ShowProductAccessories(QIODevice*, const QString&) override {}
    void ShowCurrentActions() override {}
    void EnablePOIDescription(bool) override {}
    void EnableCompatibilityDisplay(bool) override {}
    void LoadBackgroundImage(const QString&) override {}
    // IViewDevice
    void SetProductName(const QString&) override {}
    // Device panel figures are ignored; a space usage of 0.5, for example, changes nothing shown.
    void SetDeviceImage(const QPixmap&) override {}
    void EnableDeviceDiskUsageStatus() override {}
    void DisableDeviceDiskUsageStatus() override {}
    void SetDeviceSpaceUsage(double) override {}
    void SetDeviceInfoFreeSpace(const QString&) override {}
    void EnableSDCardDiskUsageStatus() override {}
    void DisableSDCardDiskUsageStatus() override {}
    void ShowSDCardStatus() override {}
    void HideSDCardStatus() override {}
    void SetSDCardSpaceUsage(double) override {}
    void SetSDCardInfoFreeSpace(const QString&) override {}
    void SetSDCardCaption(const QString&) override {}
    // IViewActions
    void AllowInstallationToFlash(bool) override {}
    void AllowInstallationToSDCard(bool) override {}
    void AllowMoveFromSDCardToFlash(bool) override {}
    void AllowMoveFromFlashToSDCard(bool) override {}
    void AllowDeleteFromFlash(bool) override {}
    void AllowDeleteFromSDCard(bool) override {}
    void AllowDeleteFromPC(bool) override {}
    void AllowPreviewInstallationToFlash(bool) override {}
    void AllowPreviewInstallationToSDCard(bool) override {}
    void AllowPreviewDeleteFromFlash(bool) override {}
    void AllowPreviewDeleteFromSDCard(bool) override {}
    void AllowTheftProtection(bool) override {}
    void AllowNewestMap(bool) override {}
    void AllowHelp(bool) override {}
    void AllowBackupManager(bool) override {}
    void AllowTrainingManager(bool) override {}
    // IViewGpxManager
    void AllowGPXManager(bool) override {}
    void AllowGpxFileImport(bool) override {}
    void AllowGpxFileBackup(bool) override {}
    void AllowGpxFileEdit(bool) override {}
    void AllowGpxFileShowFolder(bool) override {}
    // IViewProgress: the entry handed over is dropped.
    void CreateProgress(std::unique_ptr<TDOJobProgress>) override {}
    // Update and remove take raw pointers and neither read nor free them.
    void UpdateProgress(TDOJobProgress*) override {}
    void RemoveProgress(TDOJobProgress*) override {}
};

// The main window's faces that do nothing: the presenter's faces before the window exists and
// after it let go of them, so no caller tests for null.
[[nodiscard]] TMainViewFaces NullMainViewFaces();
