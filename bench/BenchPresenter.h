#pragma once
// The main presenter the presenter's benchmarks work on: no window, no device, no internet, its
// program and local application data folders in the run's temporary folder. The subject outlives it.
#include "app/main/UMainPresenter.h"
#include "device/drives/URemovableDrives.h"
#include "device/hardware/UMessageHandling.h"
#include "foundation/UParameter.h"

#include <QTemporaryDir>
#include <memory>

inline std::shared_ptr<TMainPresenter> CreateBenchPresenter(const QTemporaryDir& Work, TStateSubject& Subject) {
    TMainPresenterEnvironment env;
    env.Services.Settings = &TFCParameter::Instance();
    env.Services.StateSubject = &Subject;
    env.Services.Drives = &TRemovableDrives::Instance();
    env.ProgramFolder = Work.path() + "/";
    env.LocalAppDataDirectory = Work.path() + "/local/";
    env.IsOSSupported = [] { return true; };
    env.IsInternetConnected = [] { return false; };
    return TMainPresenter::Create(std::move(env), [](IPresenterMain*) {});
}
