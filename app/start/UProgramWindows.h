#pragma once
#include "app/core/UMainPresenterSeams.h"

class IStateSubject;

// The program's own start screens: the splash screen's status lines and fade-out, the welcome page
// in the frame dialog, and whether the connected device offers theft protection.
class TProgramStartScreens : public IStartScreens {
public:
    explicit TProgramStartScreens(IStateSubject& Subject) : FSubject(Subject) {}

    void ShowSplash() override;
    void SplashInformation(const QString& Text) override;
    void SplashFadeOut() override;
    void ShowWelcome(QWidget* Owner, TSoftwareItem* InstalledSoftware) override;
    bool SupportsTheftProt() override;

private:
    IStateSubject& FSubject;
};

// Puts the program's own windows into the seams they fill (the start screens and the
// firmware-update window); where the program is put together. Tests keep the defaults.
void UseProgramWindows(TMainPresenterSeams& Seams, IStateSubject& Subject);
