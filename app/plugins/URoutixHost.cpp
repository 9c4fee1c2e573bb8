/*
 * Serves plug-in calls against the main presenter, the settings and the state subject. Each call
 * first resets its out-parameters, then runs its body through guarded, so an exception is logged
 * and returned as E_UNEXPECTED with those reset values left in place. The main presenter may be
 * null; calls that need it then report no result. Navigate asks GetCanNavigate before switching
 * views, and SetNewCatalog loads a POI sub-catalogue and adds its items to the available
 * catalogue.
 */
#include "app/plugins/URoutixHost.h"

#include "device/catalog/UCatalogItem.h"
#include "device/catalog/UCatalogItems.h"
#include "device/catalog/UCatalogItemsList.h"
#include "device/catalog/USubCatalogV3.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "platform/UPaths.h"

#include <QDebug>

namespace {

// Nothing raised inside an operation reaches the plug-in.
template <typename TBody> HRESULT guarded(const char* Operation, TBody&& Body) {
    try {
        // Only a body that returns normally gives S_OK; its outputs then hold whatever the body
        // set.
        Body();
        return S_OK;
    } catch (const std::exception& Error) {
        qWarning().noquote() << "Plug-in host:" << Operation << "failed:" << Error.what();
    } catch (...) {
        qWarning().noquote() << "Plug-in host:" << Operation << "failed";
    }
    return E_UNEXPECTED;
}

} // namespace

TRoutixHost::TRoutixHost(IRoutixHostPresenter* MainPresenter, TFCParameter& Settings, IStateSubject& Subject)
    : FMainPresenter(MainPresenter), FSettings(Settings), FSubject(Subject) {}

HRESULT TRoutixHost::RefreshData() {
    return guarded("RefreshData", [&] {
        if (FMainPresenter)
            FMainPresenter->RefreshView();
    });
}

HRESULT TRoutixHost::GetDevice(QString& Name, bool& Ok) {
    // Cleared before the guarded body, so a failure or a missing device answers an empty name and
    // false.
    Name.clear();
    Ok = false;
    return guarded("GetDevice", [&] {
        if (FSubject.HasApplicationState(asDeviceConnected)) {
            Name = FSubject.HardwareName();
            Ok = true;
        }
    });
}

HRESULT TRoutixHost::GetInstalledSoftwareVersion(QString& Name, QString& Major, QString& Minor, QString& Release,
                                                 bool& Ok) {
    Name.clear();
    Major.clear();
    Minor.clear();
    Release.clear();
    Ok = false;
    return guarded("GetInstalledSoftwareVersion", [&] {
        // Without a presenter or an installed item the call succeeds with Ok false and empty
        // strings.
        const TSoftwareItem* item = FMainPresenter ? FMainPresenter->GetInstalledSoftwareItem() : nullptr;
        if (!item)
            return;
        Name = item->GroupName();
        // Each part becomes decimal text, so version 3 gives "3".
        Major = QString::number(item->VersionMajor());
        Minor = QString::number(item->VersionMinor());
        Release = QString::number(item->VersionRelease());
        Ok = true;
    });
}

HRESULT TRoutixHost::GetNaviSoftwarePath(QString& Path, bool& Ok) {
    Path.clear();
    Ok = false;
    return guarded("GetNaviSoftwarePath", [&] {
        // Both a device and a presenter are needed; the path and Ok come from the presenter.
        if (FSubject.Device() && FMainPresenter)
            Ok = FMainPresenter->GetNavigatorSoftwarePath(Path);
    });
}

HRESULT TRoutixHost::Navigate(uint32_t ViewType, bool& Ok) {
    Ok = false;
    return guarded("Navigate", [&] {
        bool canNavigate = false;
        // A refused view type gives S_OK with Ok false; for example 3 or 7 never reach the switch.
        GetCanNavigate(ViewType, canNavigate);
        if (!canNavigate || !FMainPresenter)
            return;
        switch (ViewType) {
        case 0:
            FMainPresenter->ShowAvailableMaps();
            break;
        case 1:
        // View types 1 and 2 both open the POI view.
        case 2:
            FMainPresenter->ShowPOIs();
            break;
        case 4:
            FMainPresenter->ShowTours();
            break;
        case 5:
            FMainPresenter->ShowAnnouncers();
            break;
        case 6:
            FMainPresenter->ShowSoftware();
            break;
        default:
            return;
        }
        Ok = true;
    });
}

HRESULT TRoutixHost::GetCanNavigate(uint32_t ViewType, bool& Ok) {
    // Accepts 0 to 6 except 3; the type is unsigned, so no negative value can pass.
    Ok = ViewType <= 6 && ViewType != 3;
    return S_OK;
}

HRESULT TRoutixHost::GetDownloadPath(QString& Path, bool& Ok) {
    Path.clear();
    Ok = false;
    return guarded("GetDownloadPath", [&] {
        Path = Paths::asFolder(FSettings.InternetDownloadDir());
        // Ok is false when the download folder setting gives an empty path.
        Ok = !Path.isEmpty();
    });
}

HRESULT TRoutixHost::GetGuiLanguage(QString& Language, bool& Ok) {
    Language.clear();
    Ok = false;
    return guarded("GetGuiLanguage", [&] {
        Language = TLanguage::Instance()->LanguageID();
        Ok = !Language.isEmpty();
    });
}

HRESULT TRoutixHost::SetNewCatalog(QString& FileName, bool& Ok) {
    Ok = false;
    return guarded("SetNewCatalog", [&] {
        const TSubCatalogV3 loader(FSettings);
        // Items not taken by the container are freed with the list.
        TKMLPOIItemList items;
        // Refuses a file that is no version-3 sub-catalogue; the file is read once.
        Ok = loader.LoadKMLPOICatalog(FileName, &items);
        // Ok reports only that the file loaded; with no presenter or no available list it stays
        // true and nothing is added.
        if (!Ok || !FMainPresenter)
            return;
        TCatalogItems* available = FMainPresenter->GetAvailableCatalogItems();
        if (!available)
            return;
        for (std::unique_ptr<TKMLPOIItem>& item : items) {
            // AddItem takes the pointer by reference: if the container takes the item, handed is
            // left empty and item is reset to null; otherwise the pointer goes back to the list,
            // which frees it.
            std::unique_ptr<TAbstractCatalogItem> handed(item.release());
            available->AddItem(handed);
            item.reset(static_cast<TKMLPOIItem*>(handed.release()));
        }
    });
}
