#pragma once
#include "app/core/UMainOperations.h"
#include "app/core/UMainPresenterSeams.h"
#include "app/core/UMainSubPresenters.h"
#include "app/core/UMainViews.h"
#include "app/plugins/UPluginServices.h"
#include "device/jobs/UJobInterface.h"
#include "device/jobs/UServices.h"
#include "ui/faces/UPresenterInterfaces.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class IInhibitBus;
class IStateSubject;
class TCatalogController;
class TRegMonitor;
class TUpdateInfos;

// The content views of the main window; FCurrentView is the one shown last.
enum TAvailableViewTypes {
    vtSoftware,
    vtSettings,
    vtNetworkSettings,
    vtShopSettings,
    vtInstalledMaps,
    vtAvailableMaps,
    vtAdditionalMaps,
    vtPOIs,
    vtTours,
    vtAnnouncers,
    vtGPXManager
};

// What the program puts the main presenter together with. Services needs Settings, StateSubject
// and Drives; the presenter adds the catalogue controller and the job queue it makes.
struct TMainPresenterEnvironment {
    TServices Services;
    // Where the catalogue shipped with the program lies; empty: the settings' program folder.
    QString ProgramFolder;
    // The program file (empty: the running one); the help file and the licence lie beside it.
    QString ProgramPath;
    // The program's pictures, ending in "/" (empty: the graphics folder next to the program).
    QString GraphicsDirectory;
    // The program's local application data folder, ending in "/" (empty: the user's own).
    QString LocalAppDataDirectory;
    // Blocks the user-interface thread without running its event loop (which would deliver the
    // next device event into the one being handled).
    std::function<void(int Milliseconds)> Sleep;
    // The operating-system check (always true here; tests answer false).
    std::function<bool()> IsOSSupported;
    std::function<bool()> IsInternetConnected;
    // Makes the two job queues (their dispatchers start at once).
    std::function<std::unique_ptr<IJobQueue>()> MakeJobQueue;
    TMainPresenterSeams Seams;
    // The plug-in registry and the plug-in commands' dialogs.
    TPluginServices PluginServices;

    // The keep-awake requests of foreground work (not set: the session's D-Bus).
    std::function<std::unique_ptr<IInhibitBus>()> MakeInhibitBus;

    // Fills every predicate, factory and seam not set with the program's own.
    void FillDefaults();
};

// What the main presenter's collaborators share: the environment's services, the services the
// presenter makes (catalogue controller, job queue and its progress mappings), the view faces and
// the sub-presenters. State that one part changes lives with that part, the others read it.
struct TMainPresenterContext {
    explicit TMainPresenterContext(TMainPresenterEnvironment Environment);
    ~TMainPresenterContext();
    TMainPresenterContext(const TMainPresenterContext&) = delete;
    TMainPresenterContext& operator=(const TMainPresenterContext&) = delete;

    [[nodiscard]] TFCParameter& Settings() const { return *Env.Services.Settings; }
    [[nodiscard]] const TMainPresenterSeams& Seams() const { return Env.Seams; }
    // The main window as the owner of dialogs; nullptr while there is none.
    [[nodiscard]] QWidget* Window() const { return Env.Seams.WindowFactory->Window(); }

    TMainPresenterEnvironment Env;

    TMainViews Views;
    TMainSubPresenters SubPresenters;
    // Freed by ExitView (or, when that never ran, with the presenter).
    std::unique_ptr<TCatalogController> FCatalogController;
    std::unique_ptr<IJobQueue> FJobQueue;
    // The presenter's operations on the stack; the exit after an agreed close waits for them.
    TMainOperations Operations;
};
