#pragma once
#include "app/core/UMainPresenterSeams.h"
#include "platform/DateTime.h"

#include <memory>

class TBreakingFile;
class TForegroundWorkCount;
class TMainFirmwareUpdate;
class IMainPresenterCore;
class IPresenterMain;
class TMainActionFlags;
struct TMainUpdateState;
class TMainInstallRequests;
class TSoftwareUpdate;
struct TMainPresenterContext;

// The main presenter's updates: of the program itself (a silent check at every start that installs
// a newer version without asking; the menu's check with an offer that reports every outcome), of
// the catalogue (downloaded when the stored dates say so and reloaded around a simulated removal
// and arrival of the device), the offer of newer device software, and, through its two parts, the
// breaking-update file and firmware updates. It is the presenter's update seam unless a test hands
// in another. User-interface thread only.
//
// The installer is started only through TSoftwareUpdate, after its digest and signature matched;
// nothing here runs any other file. Its download keeps the program live under a progress window,
// with the main window disabled and closing refused meanwhile.
class TMainProgramUpdates final : public IProgramUpdates {
public:
    TMainProgramUpdates(IMainPresenterCore& Core, IPresenterMain& Main, TMainUpdateState& UpdateState,
                        TForegroundWorkCount& ForegroundWork, TMainActionFlags& Flags, TMainInstallRequests& Install,
                        TMainPresenterContext& Context);
    ~TMainProgramUpdates() override;
    TMainProgramUpdates(const TMainProgramUpdates&) = delete;
    TMainProgramUpdates& operator=(const TMainProgramUpdates&) = delete;

    // IProgramUpdates
    bool CheckSoftwareUpdate(bool Silent) override;
    [[nodiscard]] bool IsCatalogUpdateNeeded() override;
    void UpdateCatalog() override { RunCatalogUpdate(); }
    void CheckDeviceAndSoftware() override;
    void OfferNavigatorSoftwareUpdate() override;
    void UpdateBreakingFromDevice() override;
    void CleanBreakingEntriesOfLocalItems() override;
    void CleanBreakingEntriesOfIdentifiers(const QStringList& Identifiers) override;
    bool ReadBreakingSection(TCatalogItemClass ItemClass, QStringList& Identifiers) override;
    [[nodiscard]] IFirmwareUpdateWindow* FirmwareUpdateWindow() override;
    void FreeFirmwareUpdateWindow() override;
    void StartFirmwareUpdateTimer() override;
    void StopFirmwareUpdateTimer() override;
    void DeleteFirmwarePackage(const QString& Identifier) override;
    void StartFirmwareUpdate(TAbstractCatalogItem* Item) override;
    void RecordBreakingUpdate(TAbstractCatalogItem* Item) override;
    void OfferFirmwareUpdateOfSoftware(TAbstractCatalogItem* Item) override;
    void OfferFirmwareUpdateOfSoftware(TAbstractCatalogItem* Item, const QString& InstallationPath,
                                       TMediumTypeLocation Medium) override;

    // The offer dialog; true when accepted.
    bool ShowSoftwareUpdateOffer(const TSoftwareUpdate& Update);
    // Downloads the installer under a progress window, asking to retry a failed download; true
    // when it arrived verified.
    bool DownloadProgramUpdate(TSoftwareUpdate& Update);
    [[nodiscard]] bool IsUpdateCheckAllowed() const;
    // True when the catalogue was downloaded and reloaded.
    bool RunCatalogUpdate();
    // Asks for another download folder; a new one takes the catalogue and the packages' records along.
    void ChooseDownloadDirectory();

    [[nodiscard]] TBreakingFile& Breaking() { return *FBreaking; }
    [[nodiscard]] TMainFirmwareUpdate& Firmware() { return *FFirmware; }

private:
    void ShowMessage(const char* Title, const char* Text) const;
    // The newest catalogue into the folder, under a progress window whose Cancel ends the download.
    bool DownloadCatalog(const QString& URL, const QString& Folder, TDateTime& LastModified);

    IMainPresenterCore& FCore;
    IPresenterMain& FMain;
    TMainUpdateState& FUpdateState;
    TForegroundWorkCount& FForegroundWork;
    TMainPresenterContext& FContext;
    std::unique_ptr<TBreakingFile> FBreaking;
    std::unique_ptr<TMainFirmwareUpdate> FFirmware;
};
