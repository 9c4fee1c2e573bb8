#pragma once
#include "app/UProgramStart.h"

// The program's own presenters over the process's services: where the program is put together,
// and the only place above device/ that asks for the settings object, the state subject, the drive
// list and the plug-in registry.
class TProgramPresenterFactory : public IProgramPresenterFactory {
public:
    TSubPresenters CreateSubPresenters() override;
    TMainPresenterFaces CreateMainPresenter(TPresenterCloseEvent OnClose) override;
    void InjectSubPresenters(const TMainPresenterFaces& Main, const TSubPresenters& Subs) override;
    void FreeServices() override;
};
