/*
 * Fills the main presenter's start-screen and OS-update seams with the program's real windows: the
 * splash-screen singleton, the welcome frame run as a modal dialog, and the theft-protection check
 * against the subject given at construction.
 */
#include "app/start/UProgramWindows.h"

#include "foundation/widgets/UModalRunner.h"
#include "ui/dialogs/FDialogFrameBox.h"
#include "ui/dialogs/FSplashScreen.h"
#include "ui/dialogs/FTheftProtDlg.h"
#include "ui/dialogs/UOSUpdateWindow.h"
#include "ui/dialogs/frmWelcome.h"

void TProgramStartScreens::ShowSplash() {
    TFormSplashBox::SplashForm()->ShowMe();
}

void TProgramStartScreens::SplashInformation(const QString& Text) {
    TFormSplashBox::Information(Text);
}

void TProgramStartScreens::SplashFadeOut() {
    // Fades only a splash screen that is still alive; once it is gone the call does nothing.
    if (TFormSplashBox::Alive())
        TFormSplashBox::SplashForm()->FadeOut();
}

void TProgramStartScreens::ShowWelcome(QWidget* Owner, TSoftwareItem* InstalledSoftware) {
    // The frame outlives the dialog: the dialog takes it off itself before it goes.
    TFrameWelcome frame;
    TFormFrameDialog dialog(Owner, &frame, false, InstalledSoftware);
    RunModal(dialog);
}

bool TProgramStartScreens::SupportsTheftProt() {
    return TFormTheftProtDlg::SupportsTheftProt(FSubject);
}

// The start screens hold the subject by reference, so the subject must outlive them.
void UseProgramWindows(TMainPresenterSeams& Seams, IStateSubject& Subject) {
    Seams.StartScreens = std::make_shared<TProgramStartScreens>(Subject);
    Seams.OSUpdateWindowFactory = CreateOSUpdateWindow;
}
