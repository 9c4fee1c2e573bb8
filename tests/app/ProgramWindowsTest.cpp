// The program's own windows in the main presenter's seams: the splash screen, the welcome page,
// the theft-protection check and the firmware-update window; the seams' defaults make none of them.
#include "MainPresenterFixture.h"

#include "app/start/UProgramWindows.h"
#include "foundation/widgets/UModalRunner.h"
#include "ui/dialogs/FDialogFrameBox.h"
#include "ui/dialogs/FOSUpdate.h"
#include "ui/dialogs/FSplashScreen.h"
#include "ui/dialogs/frmWelcome.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

class ProgramWindowsTest : public MainPresenterTest {
protected:
    void SetUp() override {
        MainPresenterTest::SetUp();
        // Every test sees the same command line, and the sleeper records each requested wait in
        // SplashWaits instead of pausing, so the splash's delays can be checked without slowing
        // the test.
        TFormSplashBox::SetCommandLine({QStringLiteral("/opt/nosplash/trekora")});
        TFormSplashBox::SetSleeper([this](int Milliseconds) { SplashWaits << Milliseconds; });
    }
    // Frees the splash before clearing its sleeper and command line, and resets the modal runner
    // and current drive, so the static hooks left by one test never reach the next.
    void TearDown() override {
        TFormSplashBox::FreeInstance();
        TFormSplashBox::SetSleeper(nullptr);
        TFormSplashBox::SetCommandLine({});
        SetModalRunner(nullptr);
        TRemovableDrives::Instance().SetCurrentDrive(nullptr);
        MainPresenterTest::TearDown();
    }
    // Each call gives fresh seams that UseProgramWindows binds to the presenter under test; tests
    // that need the remaining defaults call FillDefaults on them afterwards.
    TMainPresenterSeams programSeams() {
        TMainPresenterSeams seams;
        UseProgramWindows(seams, subject());
        return seams;
    }
    QList<int> SplashWaits;
};

TEST_F(ProgramWindowsTest, SplashSeamWritesTheStatusLineAndFadesTheSplashOut) {
    const TMainPresenterSeams seams = programSeams();
    // Without a splash nothing is made.
    seams.StartScreens->SplashInformation(QStringLiteral("early"));
    // Before SplashForm is called, both seam calls do nothing: no splash is created and no wait is
    // requested.
    seams.StartScreens->SplashFadeOut();
    EXPECT_FALSE(TFormSplashBox::Alive());
    EXPECT_TRUE(SplashWaits.isEmpty());

    // SplashForm creates the splash instance, and ShowMe shows it; only from here on does the
    // status line reach InitLabel, followed by one 60 ms wait.
    TFormSplashBox* splash = TFormSplashBox::SplashForm();
    splash->ShowMe();
    seams.StartScreens->SplashInformation(QStringLiteral("Checking the catalogue"));
    EXPECT_EQ(splash->InitLabel->text(), "Checking the catalogue");
    EXPECT_EQ(SplashWaits, QList<int>{60});
    seams.StartScreens->SplashFadeOut();
    // Fading out starts TimerSplash rather than closing the splash at once.
    EXPECT_TRUE(splash->TimerSplash->isActive());
}

TEST_F(ProgramWindowsTest, WelcomeSeamShowsTheWelcomePageInTheFrameDialog) {
    const TMainPresenterSeams seams = programSeams();
    QWidget owner;
    int shown = 0;
    // The runner stands in for the modal loop and returns 1 as the dialog's result.
    SetModalRunner([&](QDialog& Dialog) {
        ++shown;
        auto* dialog = qobject_cast<TFormFrameDialog*>(&Dialog);
        EXPECT_NE(dialog, nullptr);
        EXPECT_EQ(Dialog.parentWidget(), &owner);
        const auto frames = Dialog.findChildren<TFrameWelcome*>();
        EXPECT_EQ(frames.size(), 1);
        if (dialog) {
            EXPECT_TRUE(dialog->ButtonCancel->isHidden());
        }
        if (!frames.isEmpty()) {
            EXPECT_EQ(frames[0]->LabelText->text(), Text("String_Welcome_Screen_Text"));
        }
        return 1;
    });
    seams.StartScreens->ShowWelcome(&owner, nullptr);
    EXPECT_EQ(shown, 1);
    // Once ShowWelcome returns, no QDialog is left among the owner's children.
    EXPECT_TRUE(owner.findChildren<QDialog*>().isEmpty()) << "the dialog is freed";
}

TEST_F(ProgramWindowsTest, TheftProtectionSeamAsksTheDeviceForTheProgram) {
    const TMainPresenterSeams seams = programSeams();
    EXPECT_FALSE(seams.StartScreens->SupportsTheftProt()) << "no device";

    // A connected device whose files include theftprot.EXE makes the check true, but only after
    // the presenter records the connected state.
    connectDevice("SN-1", {{"theftprot.EXE", ""}});
    subject().AddApplicationState(asDeviceConnected);
    EXPECT_TRUE(seams.StartScreens->SupportsTheftProt());

    // The flash is unplugged, the volumes rescanned and the removal event handled, so the
    // presenter drops the first device before the second connects.
    Drives.unplug("flash");
    Volumes::rescan();
    subject().HandleEvent(etMassStoragePNDRemoved, QChar('E'));
    connectDevice("SN-2", {{"Readme.txt", ""}});
    subject().AddApplicationState(asDeviceConnected);
    EXPECT_FALSE(seams.StartScreens->SupportsTheftProt()) << "a device without the program";
}

TEST_F(ProgramWindowsTest, FirmwareWindowFactoryMakesTheProgramsWindowOnlyWhenChosen) {
    QWidget owner;
    TMainPresenterSeams defaults;
    // Filled on its own, the factory exists but makes no window, and StartScreens is not the
    // program's.
    defaults.FillDefaults(&TRemovableDrives::Instance(), TInternetServices{});
    ASSERT_TRUE(defaults.OSUpdateWindowFactory);
    EXPECT_EQ(defaults.OSUpdateWindowFactory(&owner), nullptr);
    EXPECT_EQ(dynamic_cast<TProgramStartScreens*>(defaults.StartScreens.get()), nullptr);

    TMainPresenterSeams seams = programSeams();
    // After programSeams, FillDefaults keeps StartScreens, and the factory builds a TFormOSUpdate
    // parented to the owner with closing disabled.
    seams.FillDefaults(&TRemovableDrives::Instance(), TInternetServices{});
    IOSUpdateWindow* window = seams.OSUpdateWindowFactory(&owner);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<TFormOSUpdate*>(window), nullptr);
    EXPECT_EQ(window->Window()->parentWidget(), &owner);
    EXPECT_FALSE(window->CloseEnabled());
    EXPECT_NE(dynamic_cast<TProgramStartScreens*>(seams.StartScreens.get()), nullptr) << "kept by FillDefaults";
}
