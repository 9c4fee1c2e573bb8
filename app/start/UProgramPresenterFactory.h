#pragma once
#include "app/start/UProgramStart.h"
#include "foundation/UInternetSettings.h"

#include <QString>
#include <memory>

class TBackupManagerPresenter;
class TMainWindowFactory;
class TStateSubject;

// The program's own presenters over the process's services: where the program is put together,
// and the only place above device/ that asks for the settings object, the drive list and the
// plug-in registry; it makes the one state subject over that drive list and hands it on.
class TProgramPresenterFactory : public IProgramPresenterFactory {
public:
    // ProgramPath: the program file (the help file and the licence lie beside it). Internet: the
    // connection probe, address opener and request bounds of the program's HTTP client (not set:
    // the system's); its proxy and time-out values always come from the settings object.
    explicit TProgramPresenterFactory(QString ProgramPath, TInternetServices Internet = {});
    ~TProgramPresenterFactory() override;

    TFCParameter& ProgramSettings() override;
    TSubPresenters CreateSubPresenters() override;
    TMainPresenterFaces CreateMainPresenter(TPresenterCloseEvent OnClose) override;
    void InjectSubPresenters(const TMainPresenterFaces& Main, const TSubPresenters& Subs) override;
    void StartEnded() override;
    void ReleaseWindowPresenter() override;
    void BringWindowToFront() override;
    bool SessionEndingAtWindow(ISessionEnd& Session) override;
    void DestroyWindow() override;
    void FreeServices() override;

private:
    // The subject over the drive list, made on first use and freed in FreeServices.
    TStateSubject& StateSubject();

    // Every service of the program's HTTP client; Settings reads the settings object.
    [[nodiscard]] TInternetServices Internet();

    QString FProgramPath;
    TInternetServices FInternet;
    std::unique_ptr<TStateSubject> FStateSubject;
    // Shared with the main presenter's seams; the window holds the presenter, so it is destroyed
    // here once the presenter is gone.
    std::shared_ptr<TMainWindowFactory> FWindowFactory;
    // The backup manager of the run, told of the start's end.
    std::weak_ptr<TBackupManagerPresenter> FBackupManager;
};
