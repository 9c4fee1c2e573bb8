/*
 * Provides the do-nothing defaults behind the presenter's seams and the default bodies of the
 * seams' optional virtual methods. FillDefaults replaces each unset seam with an object that makes
 * no window and no start screens, shows dialogs through TMainDialogs, probes addresses through the
 * internet services and makes no firmware-update window. Seams that are already set, such as
 * fakes, are left as they are.
 */
#include "app/core/UMainPresenterSeams.h"

#include "app/core/UMainDialogs.h"
#include "app/core/UNullMainView.h"
#include "foundation/UInternetInterface.h"

namespace {

// No main window: every face does nothing.
class TNoMainWindow : public IMainWindowFactory {
public:
    // Exists answers false so no window is taken for created, yet Create still hands out null
    // faces so callers get non-null pointers.
    bool Exists() const override { return false; }
    bool IsHidden() const override { return false; }
    TMainViewFaces Create() override { return NullMainViewFaces(); }
    void Hide() override {}
    QWidget* Window() const override { return nullptr; }
};

class TNoStartScreens : public IStartScreens {
public:
    void ShowSplash() override {}
    void SplashInformation(const QString&) override {}
    void SplashFadeOut() override {}
    void ShowWelcome(QWidget*, TSoftwareItem*) override {}
    // Without start screens no theft protection is reported.
    bool SupportsTheftProt() override { return false; }
};

class TServerAddressProbe : public IAddressProbe {
public:
    explicit TServerAddressProbe(TInternetServices Internet) : FInternet(std::move(Internet)) {}
    bool CheckURLExists(const QString& URL) override { return ::CheckURLExists(FInternet, URL); }

private:
    TInternetServices FInternet;
};

// Makes a TDefault only when the seam is empty; only defaults that need no constructor arguments
// go through here, and the others are filled inline below.
template <typename TDefault, typename TSeam> void fill(std::shared_ptr<TSeam>& Seam) {
    if (!Seam)
        Seam = std::make_shared<TDefault>();
}

} // namespace

void TMainPresenterSeams::FillDefaults(TRemovableDrives* Drives, const TInternetServices& Internet) {
    fill<TNoMainWindow>(WindowFactory);
    if (!Dialogs)
        Dialogs = std::make_shared<TMainDialogs>(Drives, Internet.URLOpener);
    fill<TNoStartScreens>(StartScreens);
    if (!AddressProbe)
        AddressProbe = std::make_shared<TServerAddressProbe>(Internet);
    if (!OSUpdateWindowFactory)
        OSUpdateWindowFactory = [](QWidget*) -> IOSUpdateWindow* { return nullptr; };
}

// Default bodies of the non-pure virtuals, so an implementation overrides only what it needs.
void IProgramUpdates::StartFirmwareUpdate(TAbstractCatalogItem*) {}
void IProgramUpdates::RecordBreakingUpdate(TAbstractCatalogItem*) {}
void IProgramUpdates::OfferFirmwareUpdateOfSoftware(TAbstractCatalogItem*) {}
// Drops the path and the medium and forwards to the one-argument overload, which an override may
// replace.
void IProgramUpdates::OfferFirmwareUpdateOfSoftware(TAbstractCatalogItem* Item, const QString&, TMediumTypeLocation) {
    OfferFirmwareUpdateOfSoftware(Item);
}
void INewestMapsAndReports::NewestMapsDownloadFinished(TAbstractCatalogItem*, int) {}
void INewestMapsAndReports::OfferNewestMaps() {}
void INewestMapsAndReports::ShowNewestMapsResult(int) {}
void INewestMapsAndReports::APMSuspendDetected() {}
void INewestMapsAndReports::APMResumeDetected() {}
void INewestMapsAndReports::ShowResumeMessage() {}
void IGpxManagerFrame::ListCurrentMedia() {}
void IGpxManagerFrame::InstallGpxFiles(TDORequestTarget) {}
void IGpxManagerFrame::DeleteGpxFiles(TDORequestTarget) {}
void IGpxManagerFrame::MoveSelectedGpxFiles(TDORequestTarget) {}
// False for every target and selection check, so a frame without these overrides never offers its
// transfers.
bool IGpxManagerFrame::TargetExists(TAvailableOn) const {
    return false;
}
bool IGpxManagerFrame::SelectionHasFilesNotToInstall() {
    return false;
}
bool IGpxManagerFrame::SelectionHasFilesNotToMove() {
    return false;
}
void IAllowedActions::ApplyAllowedActions(quint32) {}
void IAllowedActions::UpdateSelectionWarnings() {}
