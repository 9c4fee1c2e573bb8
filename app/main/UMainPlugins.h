#pragma once
#include "app/core/UMainPresenterSeams.h"
#include "foundation/UDataExchange.h"

#include <QMap>
#include <QString>
#include <functional>
#include <memory>

class IMainPresenterExit;

class IRoutixHostPresenter;
class TPluginManager;
class TRoutixHost;
struct TMainPresenterContext;

// The main presenter's plug-in side: the host object, the plug-in menu, starting a plug-in with
// its start values, the training manager and the plug-in manager dialog. It is the presenter's
// plug-in seam unless a test hands in another.
//
// Menu entries carry the index a class had when the menu was built. Registrations change the
// registry's list behind the menu (the dialog's close box does not report them, an unregistration
// after a failed start shifts the rest), so the class id listed at each index is kept and a start
// creates that class by id; an index not listed or a class gone rebuilds the menu and starts
// nothing. User-interface thread only.
class TMainPlugins final : public IPluginHosting {
public:
    TMainPlugins(IRoutixHostPresenter& Presenter, const IMainPresenterExit& Exit, TMainPresenterContext& Context);
    ~TMainPlugins() override;
    TMainPlugins(const TMainPlugins&) = delete;
    TMainPlugins& operator=(const TMainPlugins&) = delete;

    // The training manager's class.
    static constexpr const char* TrainingManagerId = "{A8AFDC29-E132-4249-B293-40DE5DAB81C8}";

    // IPluginHosting
    void CreateHost() override;
    // Lists every class that can be created and named and hands the list to the main window.
    void RefreshPluginList() override;
    void ReleaseHost() override;
    void ReleasePluginManager() override;

    // The presenter's entries: each runs inside RunEntry.
    void RequestAvailablePlugins();
    // Starts the plug-in of a menu entry. A failed start asks whether to unregister the class;
    // a failing unregistration raises.
    void StartPlugin(const TDOPlugin& DOPlugin);
    void ShowTrainingManager();
    void ShowPluginManager();

    // Runs a presenter entry: nothing raised leaves it; what is raised is shown as an error.
    void RunEntry(const std::function<void()>& Entry);

    // The host plug-ins get; nullptr before CreateHost and after ReleaseHost.
    [[nodiscard]] TRoutixHost* Host() const { return FHost.get(); }

private:
    struct TListed {
        QString ClassId;
        QString Name;
    };
    [[nodiscard]] QString StartValue(const QString& Name) const;

    IRoutixHostPresenter& FPresenter;
    const IMainPresenterExit& FExit;
    TMainPresenterContext& FContext;
    TPluginManager* FRegistry;
    std::unique_ptr<TRoutixHost> FHost;
    // The classes of the menu last built, by the index their entries carry.
    QMap<int, TListed> FListed;
};
