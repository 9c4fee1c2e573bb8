// The settings pages inside the main presenter: a download folder applied on the page, carried
// through the exit's save into a new start, and the pages' input across refreshes of the view.
#include "InstallJobsFixture.h"
#include "SettingsPagesFixture.h"

#include "app/main/UMainContentViews.h"
#include "app/settings/USettingsPresenter.h"
#include "app/settings/UShopSettingsPresenter.h"
#include "app/settings/frmSettingsView.h"
#include "app/settings/frmShopSettingsView.h"
#include "device/jobs/UJobSettings.h"
#include "foundation/widgets/UFolderPicker.h"
#include "platform/UAtomicReplace.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cerrno>

class SettingsPagesInProgram : public InstallJobsTest {
protected:
    void SetUp() override {
        InstallJobsTest::SetUp();
        // The download folder's changes reach the presenter's own handling.
        Backup.reset();
        Area.resize(640, 480);
        Area.show();
    }
    void TearDown() override {
        SafeFile::SetFaultInjection(nullptr);
        dropPages();
        InstallJobsTest::TearDown();
    }
    // The program as it starts: the presenter with its settings pages, which see the settings
    // object of this start.
    void startWithPages() {
        // A new start makes its main window anew.
        Window = std::make_shared<TFakeWindowFactory>();
        ON_CALL(Window->View, GetClientArea()).WillByDefault(Return(&Area));
        start();
        General = std::make_shared<TSettingsPresenter>(TFCParameter::Instance(), &subject());
        Shop = std::make_shared<TShopSettingsPresenter>(TFCParameter::Instance(), &subject(), TURLOpener{});
        Presenter->SetSettings(General);
        Presenter->SetSettingsPresenter(General);
        Presenter->SetShopSettings(Shop);
        Presenter->SetShopSettingsPresenter(Shop);
    }
    // The program started on Folder as its download folder, showing the general page; no message yet.
    TFrameSettings* showGeneralPage(const QString& Folder) {
        TFCParameter::Instance().SetInternetDownloadDir(Folder);
        startWithPages();
        Presenter->ShowSettings();
        Dialogs->Shown.clear();
        return General->Frame();
    }
    void dropPages() {
        Presenter.reset();
        General.reset();
        Shop.reset();
        RunDeferredDeletes();
    }
    static void typeInto(QLineEdit* Edit, const QString& Text) {
        Edit->setFocus();
        QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Edit, Text);
    }
    // A job ends: a move that failed, whose end refreshes the current view.
    void endAJob() {
        TMoveJobSettings settings;
        settings.SourceDir = "flash";
        settings.SourceLocation = mtlPDA;
        settings.TargetDir = "card";
        settings.TargetLocation = mtlExtSD;
        const TJobHandle job = RealQueue->FindJob(RealQueue->Enqueue(MakeMoveJob("MAP_ALPS", "move", settings)));
        ASSERT_NE(job, nullptr);
        Presenter->JobEvents().JobFinished(*job, 5);
    }

    // The general page shown, a download folder typed on it and Folder added to the search
    // folders, neither applied.
    QPointer<TFrameSettings> generalPageWithChanges(const TempFolder& Folder) {
        Presenter->ShowSettings();
        const QPointer<TFrameSettings> page = General->Frame();
        if (page.isNull())
            return page;
        typeInto(page->EditDownloadDir, Folder.path() + "/typed/");
        Runner.Expect("ShellBrowser", [&Folder](QDialog& d) {
            static_cast<TFolderPickerDialog&>(d).selectFile(Folder.path());
            d.accept();
        });
        QTest::mouseClick(page->ButtonAddSearchDir, Qt::LeftButton);
        EXPECT_EQ(page->ListBoxPaths->count(), 2);
        return page;
    }
    // The page is still shown as generalPageWithChanges left it.
    void expectGeneralPageAsLeft(const QPointer<TFrameSettings>& Page, const TempFolder& Folder) {
        ASSERT_FALSE(Page.isNull());
        EXPECT_EQ(General->Frame(), Page.data());
        EXPECT_EQ(Page->EditDownloadDir->text(), Folder.path() + "/typed/");
        EXPECT_TRUE(Page->ButtonApplyDownloadDir->isEnabled());
        ASSERT_EQ(Page->ListBoxPaths->count(), 2);
        EXPECT_EQ(Page->ListBoxPaths->item(1)->text(), Folder.path() + "/");
        EXPECT_TRUE(Page->ButtonApplySearchDirs->isEnabled());
        EXPECT_EQ(Presenter->ContentViews().CurrentView(), vtSettings);
    }
    // The shop page shown with an address typed on it, not applied.
    QPointer<TFrameShopSettings> shopPageWithChange() {
        Presenter->ShowShopSettings();
        const QPointer<TFrameShopSettings> page = Shop->Frame();
        if (page.isNull())
            return page;
        typeInto(page->EditEmail, "walker@example.org");
        EXPECT_TRUE(Shop->HasPendingChanges());
        return page;
    }
    // The shop page is still shown as shopPageWithChange left it, its change pending.
    void expectShopPageAsLeft(const QPointer<TFrameShopSettings>& Page) {
        ASSERT_FALSE(Page.isNull());
        EXPECT_EQ(Shop->Frame(), Page.data());
        EXPECT_EQ(Page->EditEmail->text(), "walker@example.org");
        EXPECT_TRUE(Shop->HasPendingChanges());
        EXPECT_TRUE(Page->ButtonApply->isEnabled());
        EXPECT_EQ(Presenter->ContentViews().CurrentView(), vtShopSettings);
    }

    QWidget Area;
    TScriptedModalRunner Runner;
    std::shared_ptr<TSettingsPresenter> General;
    std::shared_ptr<TShopSettingsPresenter> Shop;
};

// Whatever becomes of a folder typed on the page, the program starts again with its catalogue
// after the exit's save: the new folder when the catalogue got there, else the old one, and the
// user learns why the folder stayed.
TEST_F(SettingsPagesInProgram, ADownloadFolderChangeNeverLocksTheNextStartOut) {
    TempFolder elsewhere;
    elsewhere.write("a file", "x");
    QDir().mkpath(elsewhere.file("refusing"));
    QDir().mkpath(elsewhere.file("full"));
    const QString old = Download.path() + "/";
    const struct {
        const char* Name;
        QString Folder;
        SafeFile::TFaultPoint Point;
        int Errno;
        // The reason the message gives; none when the folder is taken.
        const char* Reason;
    } cases[] = {
        {"a folder yet to be made", elsewhere.file("new/maps/"), SafeFile::TFaultPoint::fpRename, 0, nullptr},
        {"a folder that cannot be made", elsewhere.file("a file/maps/"), SafeFile::TFaultPoint::fpRename, 0,
         "String_Windows_Error_82"},
        {"a folder that refuses the catalogue", elsewhere.file("refusing/"), SafeFile::TFaultPoint::fpRename, EACCES,
         "String_Windows_Error_5"},
        {"a full folder", elsewhere.file("full/"), SafeFile::TFaultPoint::fpFlushFile, ENOSPC,
         "String_Windows_Error_112"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFrameSettings* page = showGeneralPage(old);
        ASSERT_NE(page, nullptr);

        typeInto(page->EditDownloadDir, c.Folder);
        const int errnoValue = c.Errno;
        const SafeFile::TFaultPoint point = c.Point;
        SafeFile::SetFaultInjection([=](SafeFile::TFaultPoint Point) { return Point == point ? errnoValue : 0; });
        QTest::mouseClick(page->ButtonApplyDownloadDir, Qt::LeftButton);
        SafeFile::SetFaultInjection(nullptr);

        const QString kept = c.Reason ? old : c.Folder;
        EXPECT_EQ(TFCParameter::Instance().InternetDownloadDir(), kept);
        EXPECT_TRUE(QFileInfo::exists(kept + "Cat5.xml"));
        ASSERT_EQ(General->Frame(), page);
        EXPECT_EQ(page->EditDownloadDir->text(), kept);
        EXPECT_FALSE(page->ButtonApplyDownloadDir->isEnabled());
        if (c.Reason) {
            ASSERT_EQ(Dialogs->Shown.size(), 1u);
            EXPECT_EQ(Dialogs->Shown[0].Title, Text("Title_Error"));
            EXPECT_EQ(Dialogs->Shown[0].Text,
                      FormatText(Text("String_DownloadDir_Not_Changed"), {c.Folder, old, Text(c.Reason)}));
        } else {
            EXPECT_TRUE(Dialogs->Shown.empty());
        }

        // The exit saves the settings; the next start reads them afresh and loads the catalogue.
        ASSERT_EQ(Presenter->ExitView(false), 0);
        dropPages();
        TFCParameterTestAccess::fresh();
        EXPECT_EQ(TFCParameter::Instance().InternetDownloadDir(), kept);
        Dialogs->Shown.clear();
        startWithPages();
        EXPECT_FALSE(IsApplicationTerminateRequested());
        for (const auto& shown : Dialogs->Shown) {
            EXPECT_NE(shown.Text, Text("String_Error_NoCatalogFile"));
        }
        EXPECT_GT(context().FCatalogController->GetCatalogTimeStamp(), 0);
        ASSERT_EQ(Presenter->ExitView(false), 0);
        dropPages();
        // The next case starts from the old folder again.
        if (!c.Reason) {
            ASSERT_TRUE(QFile::rename(kept + "Cat5.xml", old + "Cat5.xml"));
        }
    }
}

// A folder thousands of characters long cannot be made: the message names it shortened in the
// middle, with the start and the end the user typed, instead of repeating it whole.
TEST_F(SettingsPagesInProgram, TheMessageShortensALongFolderInTheMiddle) {
    TempFolder elsewhere;
    QString folder = elsewhere.path();
    while (folder.size() < 4400)
        folder += "/" + QString(200, 'k');
    folder += "/Wanderkarten/";
    ASSERT_GT(folder.size(), 4400);
    const QString old = Download.path() + "/";
    TFrameSettings* page = showGeneralPage(old);
    ASSERT_NE(page, nullptr);
    typeInto(page->EditDownloadDir, folder);
    QTest::mouseClick(page->ButtonApplyDownloadDir, Qt::LeftButton);

    EXPECT_EQ(TFCParameter::Instance().InternetDownloadDir(), old);
    ASSERT_EQ(Dialogs->Shown.size(), 1u);
    const QString message = Dialogs->Shown[0].Text;
    EXPECT_LT(message.size(), 400) << message.toStdString();
    EXPECT_FALSE(message.contains(QString(200, 'k')));
    EXPECT_TRUE(message.contains(folder.left(40))) << message.toStdString();
    EXPECT_TRUE(message.contains(QChar(0x2026) + QString(20, 'k')));
    EXPECT_TRUE(message.contains("/Wanderkarten/"));
    EXPECT_TRUE(message.contains(old));
    EXPECT_TRUE(message.contains(Text("String_Windows_Error_82")));
}

// A job that ends refreshes the current view: the general page stays as the user left it, with the
// folder typed and the search folder added but neither applied.
TEST_F(SettingsPagesInProgram, AJobEndingKeepsWhatTheUserDidOnTheGeneralPage) {
    startWithPages();
    TempFolder tours;
    const QPointer<TFrameSettings> page = generalPageWithChanges(tours);
    ASSERT_FALSE(page.isNull());

    endAJob();
    RunDeferredDeletes();
    expectGeneralPageAsLeft(page, tours);

    // A forced exit (the start sequence's) takes every page away; the next refresh builds the page anew.
    Presenter->ContentViews().ExitSubViews(true);
    endAJob();
    RunDeferredDeletes();
    EXPECT_TRUE(page.isNull());
    ASSERT_NE(General->Frame(), nullptr);
    EXPECT_EQ(General->Frame()->EditDownloadDir->text(), TFCParameter::Instance().InternetDownloadDir());
}

// On the shop page with a change not applied, a job's end asks nothing and keeps the change.
TEST_F(SettingsPagesInProgram, AJobEndingAsksNothingOnTheShopPage) {
    startWithPages();
    const QPointer<TFrameShopSettings> page = shopPageWithChange();
    ASSERT_FALSE(page.isNull());

    endAJob();
    RunDeferredDeletes();
    EXPECT_TRUE(Runner.Shown().isEmpty());
    expectShopPageAsLeft(page);
}

// The device goes and comes back while a settings page is open: the page stays as the user left
// it, with what was typed and added but not applied, and the shop page asks nothing. Nothing on
// these pages depends on the device. Another view still gives way to the software view.
TEST_F(SettingsPagesInProgram, TheDeviceComingAndGoingKeepsWhatTheUserDidOnAPage) {
    const TVolumeFiles deviceFiles{{"MirtIdentifiers/Product.DLL", "x"},
                                   {"MirtIdentifiers/Version.DLL", "SW_A\r\nMAP_EU_2_9\r\n"}};
    connectDevice("MQX07-0042", deviceFiles);
    startWithPages();
    ASSERT_TRUE(subject().Device() && subject().Device()->IsConnected());
    int softwareShown = 0;
    ON_CALL(Window->MainView, DisplaySoftware()).WillByDefault([&softwareShown] { ++softwareShown; });
    const auto unplugAndReplug = [&](const std::function<void()>& Check) {
        softwareShown = 0;
        {
            SCOPED_TRACE("the device unplugged");
            unplugDevice();
            ASSERT_EQ(subject().Device(), nullptr);
            RunDeferredDeletes();
            Check();
        }
        {
            SCOPED_TRACE("the device plugged in again");
            replugDevice("MQX07-0042", deviceFiles);
            ASSERT_TRUE(subject().Device() && subject().Device()->IsConnected());
            RunDeferredDeletes();
            Check();
        }
    };

    Presenter->ShowTours();
    unplugAndReplug([&] { EXPECT_GT(softwareShown, 0); });

    TempFolder tours;
    const QPointer<TFrameSettings> general = generalPageWithChanges(tours);
    ASSERT_FALSE(general.isNull());
    unplugAndReplug([&] {
        expectGeneralPageAsLeft(general, tours);
        EXPECT_EQ(softwareShown, 0);
    });

    const QPointer<TFrameShopSettings> shop = shopPageWithChange();
    ASSERT_FALSE(shop.isNull());
    const qsizetype asked = Runner.Shown().size();
    unplugAndReplug([&] {
        EXPECT_EQ(Runner.Shown().size(), asked) << "a question was asked";
        expectShopPageAsLeft(shop);
        EXPECT_EQ(softwareShown, 0);
    });
}
