#pragma once
#include "foundation/MRXPlugin_TLB.h"

#include <QString>

class IStateSubject;
class TCatalogItems;
class TFCParameter;
class TSoftwareItem;

// What the host object asks of the main presenter: its window's refresh and views, and the
// catalogue it shows.
class IRoutixHostPresenter {
public:
    virtual ~IRoutixHostPresenter() = default;
    virtual void RefreshView() = 0;
    virtual void ShowAvailableMaps() = 0;
    virtual void ShowPOIs() = 0;
    virtual void ShowTours() = 0;
    virtual void ShowAnnouncers() = 0;
    virtual void ShowSoftware() = 0;
    // The device software's "Navigator/" folder when a device with a product configuration and the
    // controller are there; otherwise empty and false.
    virtual bool GetNavigatorSoftwarePath(QString& Path) const = 0;
    [[nodiscard]] virtual TSoftwareItem* GetInstalledSoftwareItem() const = 0;
    [[nodiscard]] virtual TCatalogItems* GetAvailableCatalogItems() const = 0;
};

// The program's side of the plug-in contract. The main presenter makes one at start and frees it
// after the event loop ended, so no plug-in call comes later; plug-ins keep a plain pointer and
// never free it. Every operation answers E_UNEXPECTED for anything raised inside it, else S_OK.
// User-interface thread only.
class TRoutixHost final : public IRoutixHost {
public:
    // MainPresenter may be null (then the operations that need it answer Ok false). Settings and
    // Subject outlive the host.
    TRoutixHost(IRoutixHostPresenter* MainPresenter, TFCParameter& Settings, IStateSubject& Subject);
    ~TRoutixHost() = default;
    TRoutixHost(const TRoutixHost&) = delete;
    TRoutixHost& operator=(const TRoutixHost&) = delete;

    HRESULT RefreshData() override;
    HRESULT GetDevice(QString& Name, bool& Ok) override;
    HRESULT GetInstalledSoftwareVersion(QString& Name, QString& Major, QString& Minor, QString& Release,
                                        bool& Ok) override;
    HRESULT GetNaviSoftwarePath(QString& Path, bool& Ok) override;
    HRESULT Navigate(uint32_t ViewType, bool& Ok) override;
    HRESULT GetCanNavigate(uint32_t ViewType, bool& Ok) override;
    HRESULT GetDownloadPath(QString& Path, bool& Ok) override;
    HRESULT GetGuiLanguage(QString& Language, bool& Ok) override;
    // Adds the points of interest of a version-3 sub-catalogue to the available items (those whose
    // identifier is new); the view is not refreshed (the plug-in calls RefreshData).
    HRESULT SetNewCatalog(QString& FileName, bool& Ok) override;

private:
    IRoutixHostPresenter* FMainPresenter;
    TFCParameter& FSettings;
    IStateSubject& FSubject;
};
