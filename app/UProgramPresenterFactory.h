#pragma once
#include "app/UProgramStart.h"

#include <QString>
#include <memory>

class TMainWindowFactory;

// The program's own presenters over the process's services: where the program is put together,
// and the only place above device/ that asks for the settings object, the state subject, the drive
// list and the plug-in registry.
class TProgramPresenterFactory : public IProgramPresenterFactory {
public:
    // ProgramPath: the program file (the help file and the licence lie beside it).
    explicit TProgramPresenterFactory(QString ProgramPath);
    ~TProgramPresenterFactory() override;

    TFCParameter& ProgramSettings() override;
    TSubPresenters CreateSubPresenters() override;
    TMainPresenterFaces CreateMainPresenter(TPresenterCloseEvent OnClose) override;
    void InjectSubPresenters(const TMainPresenterFaces& Main, const TSubPresenters& Subs) override;
    void ReleaseWindowPresenter() override;
    void BringWindowToFront() override;
    void DestroyWindow() override;
    void FreeServices() override;

private:
    QString FProgramPath;
    // Shared with the main presenter's seams; the window holds the presenter, so it is destroyed
    // here once the presenter is gone.
    std::shared_ptr<TMainWindowFactory> FWindowFactory;
};
