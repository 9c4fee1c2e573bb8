#pragma once
#include "ui/faces/UPresenterInterfaces.h"

#include <memory>

// The main presenter's sub-presenters, each injected once as IPresenter and once as its own
// interface; a missing one is nullptr.
struct TMainSubPresenters {
    std::shared_ptr<IPresenter> FSettings;
    std::shared_ptr<IPresenterSettings> FSettingsPresenter;
    std::shared_ptr<IPresenter> FNetworkSettings;
    std::shared_ptr<IPresenterNetworkSettings> FNetworkSettingsPresenter;
    std::shared_ptr<IPresenter> FShopSettings;
    std::shared_ptr<IPresenterShopSettings> FShopSettingsPresenter;
    std::shared_ptr<IPresenter> FBackupManager;
    std::shared_ptr<IPresenterBackupManager> FBackupManagerPresenter;
};
