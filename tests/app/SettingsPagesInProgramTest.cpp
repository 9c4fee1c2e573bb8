// The settings pages inside the main presenter: the pages' input across refreshes of the view.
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
        ON_CALL(Window->View, GetClientArea()).WillByDefault(Return(&Area));
    }
    void TearDown() override {
        SafeFile::SetFaultInjection(nullptr);
        dropPages();
        InstallJobsTest::TearDown();
    }
    // The program as it starts: the presenter with its settings pages, which see the settings
    // object of this start.
    void startWithPages() {
        start();
        General = std::make_shared<TSettingsPresenter>(TFCParameter::Instance(), &subject());
        Shop = std::make_shared<TShopSettingsPresenter>(TFCParameter::Instance(), &subject(), TURLOpener{});
        Presenter->SetSettings(General);
        Presenter->SetSettingsPresenter(General);
        Presenter->SetShopSettings(Shop);
        Presenter->SetShopSettingsPresenter(Shop);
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

    QWidget Area;
    TScriptedModalRunner Runner;
    std::shared_ptr<TSettingsPresenter> General;
    std::shared_ptr<TShopSettingsPresenter> Shop;
};

// A job that ends refreshes the current view: the general page stays as the user left it, with the
// folder typed and the search folder added but neither applied.
TEST_F(SettingsPagesInProgram, AJobEndingKeepsWhatTheUserDidOnTheGeneralPage) {
    startWithPages();
    Presenter->ShowSettings();
    const QPointer<TFrameSettings> page = General->Frame();
    ASSERT_FALSE(page.isNull());
    TempFolder tours;
    typeInto(page->EditDownloadDir, tours.path() + "/typed/");
    Runner.Expect("ShellBrowser", [&tours](QDialog& d) {
        static_cast<TFolderPickerDialog&>(d).selectFile(tours.path());
        d.accept();
    });
    QTest::mouseClick(page->ButtonAddSearchDir, Qt::LeftButton);
    ASSERT_EQ(page->ListBoxPaths->count(), 2);

    endAJob();
    RunDeferredDeletes();
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(General->Frame(), page.data());
    EXPECT_EQ(page->EditDownloadDir->text(), tours.path() + "/typed/");
    EXPECT_TRUE(page->ButtonApplyDownloadDir->isEnabled());
    ASSERT_EQ(page->ListBoxPaths->count(), 2);
    EXPECT_EQ(page->ListBoxPaths->item(1)->text(), tours.path() + "/");
    EXPECT_TRUE(page->ButtonApplySearchDirs->isEnabled());
    EXPECT_EQ(Presenter->ContentViews().CurrentView(), vtSettings);

    // A device that comes forces every page away; the next refresh builds the page anew.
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
    Presenter->ShowShopSettings();
    const QPointer<TFrameShopSettings> page = Shop->Frame();
    ASSERT_FALSE(page.isNull());
    typeInto(page->EditEmail, "walker@example.org");
    ASSERT_TRUE(Shop->HasPendingChanges());

    endAJob();
    RunDeferredDeletes();
    EXPECT_TRUE(Runner.Shown().isEmpty());
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(Shop->Frame(), page.data());
    EXPECT_EQ(page->EditEmail->text(), "walker@example.org");
    EXPECT_TRUE(Shop->HasPendingChanges());
    EXPECT_TRUE(page->ButtonApply->isEnabled());
    EXPECT_EQ(Presenter->ContentViews().CurrentView(), vtShopSettings);
}
