/*
 * Completes the presenter's environment with the program's own paths, predicates and factories for
 * whatever the caller left empty, then keeps it in the shared context. The constructor fills the
 * defaults once, so every part that reads Env later finds each function set.
 */
#include "app/core/UMainPresenterContext.h"

#include "device/controller/UCatalogController.h"
#include "device/jobs/UJobQueue.h"
#include "device/update/UUpdateInfos.h"
#include "foundation/RegMonitor.h"
#include "foundation/UInternetInterface.h"
#include "foundation/USystemRoutines.h"
#include "platform/UKeepAwake.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

void TMainPresenterEnvironment::FillDefaults() {
    if (ProgramPath.isEmpty())
        ProgramPath = QCoreApplication::applicationFilePath();
    if (GraphicsDirectory.isEmpty())
        GraphicsDirectory = GetGraphicsDirectory();
    if (LocalAppDataDirectory.isEmpty())
        LocalAppDataDirectory = GetLocalAppDataDirectory();
    if (!Sleep)
        Sleep = [](int Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); };
    if (!IsOSSupported)
        IsOSSupported = [] { return IsWindowsXPOrLater(); };
    if (!IsInternetConnected)
        IsInternetConnected = [Internet = Services.Internet] { return ::IsInternetConnected(Internet); };
    if (!MakeJobQueue)
        MakeJobQueue = []() -> std::unique_ptr<IJobQueue> { return std::make_unique<TJobQueueWrapper>(); };
    if (!MakeInhibitBus)
        MakeInhibitBus = [] { return MakeDBusInhibitBus(); };
    // The seams get the same drives and internet services as the rest, so the default dialogs and
    // address probe use them too.
    Seams.FillDefaults(Services.Drives, Services.Internet);
}

TMainPresenterContext::TMainPresenterContext(TMainPresenterEnvironment Environment) : Env(std::move(Environment)) {
    Env.FillDefaults();
}

// Defined here, where TCatalogController and the other forward-declared types are complete, so the
// unique_ptr members can be destroyed.
TMainPresenterContext::~TMainPresenterContext() = default;
