// The general settings page and its presenter: the mapping to the settings object, the flags and
// buttons after each handler, the folder pickers, and the page's lifetime when a dialog or the
// main presenter leaves it under a handler.
#include "SettingsPagesFixture.h"
#include "app/settings/FDescriptionRTF.h"
#include "app/settings/USettingsPresenter.h"
#include "app/settings/frmSettingsView.h"
#include "foundation/UParameter.h"
#include "foundation/USystemRoutines.h"
#include "foundation/widgets/UFolderPicker.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <functional>

namespace {

QString documents() {
    QString path;
    GetSpecialFolderPath(5, true, path);
    return path;
}

class GeneralSettings : public SettingsPagesTest {
protected:
    void SetUp() override {
        SettingsPagesTest::SetUp();
        QDir().mkpath(Folders.file("Downloads"));
        QDir().mkpath(Folders.file("Maps"));
        Settings->SetInternetDownloadDir(Folders.file("Downloads/"));
        Settings->HDDSearchPathList() = QStringList{documents(), Folders.file("Maps/")};
        Settings->SetMNUpdateCheckAllowed(false);
        Settings->SetUpdateCheckAllowed(TUpdateManagerState::Ask);
        Presenter = std::make_shared<TSettingsPresenter>(*Settings, &Subject);
        Presenter->Show(&Parent);
        ASSERT_NE(Presenter->Frame(), nullptr);
    }
    void TearDown() override {
        Presenter.reset();
        SettingsPagesTest::TearDown();
    }
    TFrameSettings& page() { return *Presenter->Frame(); }
    // The picker chooses Path (or cancels for an empty one).
    void pick(const QString& Path) {
        Runner.Expect("ShellBrowser", [Path](QDialog& d) {
            if (Path.isEmpty()) {
                d.reject();
                return;
            }
            static_cast<TFolderPickerDialog&>(d).selectFile(Path);
            d.accept();
        });
    }
    void select(int Row) {
        page().ListBoxPaths->setCurrentRow(Row);
        page().ListBoxPaths->item(Row)->setSelected(true);
    }

    std::shared_ptr<TSettingsPresenter> Presenter;
};

TEST_F(GeneralSettings, ShowsTheSettingsTranslatedWithClearFlags) {
    EXPECT_EQ(page().objectName(), "FrameSettings");
    EXPECT_EQ(page().parentWidget(), &Parent);
    EXPECT_EQ(page().EditDownloadDir->text(), Folders.file("Downloads/"));
    EXPECT_EQ(page().ListBoxPaths->count(), 2);
    EXPECT_FALSE(page().CheckBoxHintOnUpdatesMN->isChecked());
    EXPECT_EQ(page().ButtonApplySearchDirs->text(), PageText("FrameSettings_ButtonApplySearchDirs"));
    EXPECT_FALSE(page().ButtonApplyDownloadDir->isEnabled());
    EXPECT_FALSE(page().ButtonApplySearchDirs->isEnabled());
    EXPECT_FALSE(page().ButtonDeleteSearchDir->isEnabled());
    EXPECT_EQ(page().EditDownloadDir->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(Subject.Observers.count(Presenter.get()), 1u);
    // A second Show of the visible page builds nothing new.
    TFrameSettings* first = Presenter->Frame();
    Presenter->Show(&Parent);
    EXPECT_EQ(Presenter->Frame(), first);
}

TEST_F(GeneralSettings, SettingsChangedWritesOnlyMarkedValues) {
    const struct {
        bool Enable;
        bool Mark;
        TUpdateManagerState Expected;
    } cases[] = {{true, true, TUpdateManagerState::Allowed},
                 {false, true, TUpdateManagerState::Denied},
                 {false, false, TUpdateManagerState::Ask}};
    for (const auto& c : cases) {
        Settings->SetUpdateCheckAllowed(TUpdateManagerState::Ask);
        TDOSettings values;
        values.EnableAutomaticUpdates = {c.Enable, c.Mark};
        values.DownloadDirectory = {QStringLiteral("/elsewhere/"), false};
        Presenter->SettingsChanged(&values);
        EXPECT_EQ(Settings->UpdateCheckAllowed(), c.Expected);
        EXPECT_EQ(Settings->InternetDownloadDir(), Folders.file("Downloads/"));
    }
    Presenter->SettingsChanged(nullptr);
}

// The check box is saved at once; UpdateCheckAllowed stays, and a chosen or typed download folder
// and a changed search-folder list wait for their Apply buttons, which send their events.
TEST_F(GeneralSettings, CheckBoxClickLeavesFolderChangesToTheirApplyButtonsAndEvents) {
    QStringList events;
    Presenter->SetOnDownloadDirChanged(
        [&](IPresenterSettings*, const QString& Old, const QString& New) { events << "folder " + Old + " " + New; });
    Presenter->SetOnSearchPathsChanged(
        [&](IPresenterSettings*, const QStringList& Paths) { events << "search " + Paths.join(','); });
    const QStringList before{documents(), Folders.file("Maps/")};
    QDir().mkpath(Folders.file("Tours"));
    pick(Folders.file("Maps"));
    page().ButtonSearchDownloadDir->click();
    pick(Folders.file("Tours"));
    page().ButtonAddSearchDir->click();

    page().CheckBoxHintOnUpdatesMN->click();
    EXPECT_TRUE(Settings->MNUpdateCheckAllowed());
    EXPECT_EQ(Settings->UpdateCheckAllowed(), TUpdateManagerState::Ask);
    EXPECT_FALSE(page().HintOnUpdatesMNChanged());
    EXPECT_EQ(Settings->InternetDownloadDir(), Folders.file("Downloads/"));
    EXPECT_EQ(Settings->HDDSearchPathList(), before);
    EXPECT_TRUE(page().ButtonApplyDownloadDir->isEnabled());
    EXPECT_TRUE(page().ButtonApplySearchDirs->isEnabled());
    EXPECT_TRUE(events.isEmpty());

    // Applying the folder leaves the list to its own button.
    page().ButtonApplyDownloadDir->click();
    EXPECT_EQ(Settings->HDDSearchPathList(), before);
    page().ButtonApplySearchDirs->click();
    const QStringList list{documents(), Folders.file("Maps/"), Folders.file("Tours/")};
    EXPECT_EQ(events, (QStringList{"folder " + Folders.file("Downloads/") + " " + Folders.file("Maps/"),
                                   "search " + list.join(',')}));
    EXPECT_EQ(Settings->InternetDownloadDir(), Folders.file("Maps/"));
    EXPECT_EQ(Settings->HDDSearchPathList(), list);

    // A typed folder is applied the same way.
    events.clear();
    page().EditDownloadDir->selectAll();
    QTest::keyClicks(page().EditDownloadDir, Folders.file("Tours/"));
    EXPECT_TRUE(page().ButtonApplyDownloadDir->isEnabled());
    page().CheckBoxHintOnUpdatesMN->click();
    EXPECT_FALSE(Settings->MNUpdateCheckAllowed());
    EXPECT_EQ(Settings->InternetDownloadDir(), Folders.file("Maps/"));
    page().ButtonApplyDownloadDir->click();
    EXPECT_EQ(events, QStringList{"folder " + Folders.file("Maps/") + " " + Folders.file("Tours/")});
    EXPECT_EQ(Settings->InternetDownloadDir(), Folders.file("Tours/"));
}

TEST_F(GeneralSettings, BrowsingForTheDownloadFolder) {
    // A missing folder is taken with a warning; the picker starts in the documents folder then.
    QDir().rmdir(Folders.file("Downloads"));
    QDir().mkpath(Folders.file("Other"));
    Runner.Expect("ShellBrowser", [&](QDialog& d) {
        EXPECT_EQ(QDir(static_cast<TFolderPickerDialog&>(d).SelectedPath()).canonicalPath(),
                  QDir(documents()).canonicalPath());
        EXPECT_EQ(d.windowTitle(), PageText("FrameSettings_LabelDownloadDirCaption"));
        static_cast<TFolderPickerDialog&>(d).selectFile(Folders.file("Other"));
        d.accept();
    });
    page().ButtonSearchDownloadDir->click();
    EXPECT_EQ(page().EditDownloadDir->text(), Folders.file("Other/"));
    EXPECT_TRUE(page().LabelDownloadDirDoesNotExist->isHidden());
    EXPECT_TRUE(page().ButtonApplyDownloadDir->isEnabled());
    EXPECT_EQ(Settings->InternetDownloadDir(), Folders.file("Downloads/"));

    // Cancelling keeps the text and still enables Apply.
    page().PopulateSettings(nullptr);
    pick(QString());
    page().ButtonSearchDownloadDir->click();
    EXPECT_EQ(page().EditDownloadDir->text(), Folders.file("Other/"));
    EXPECT_TRUE(page().ButtonApplyDownloadDir->isEnabled());

    page().ShowWarningDownloadDir(PageText("String_DownloadDirDoesNotExist"));
    EXPECT_FALSE(page().LabelDownloadDirDoesNotExist->isHidden());
    page().ShowWarningDownloadDir(QString());
    EXPECT_TRUE(page().LabelDownloadDirDoesNotExist->isHidden());
}

// The warning under the field follows what the user types: shown while the text names no folder,
// gone as soon as it names one (with or without its trailing slash) or holds nothing.
TEST_F(GeneralSettings, TheMissingFolderWarningFollowsTheTypedText) {
    Parent.show();
    QLineEdit* edit = page().EditDownloadDir;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    const struct {
        std::function<void()> Keys;
        QString Text;
        bool Warned;
    } steps[] = {
        {[&] { QTest::keyClicks(edit, Folders.file("Map")); }, Folders.file("Map"), true},
        {[&] { QTest::keyClick(edit, Qt::Key_S); }, Folders.file("Maps"), false},
        {[&] { QTest::keyClick(edit, Qt::Key_Slash); }, Folders.file("Maps/"), false},
        {[&] { QTest::keyClicks(edit, "new"); }, Folders.file("Maps/new"), true},
        {[&] {
             for (int i = 0; i < 3; ++i)
                 QTest::keyClick(edit, Qt::Key_Backspace);
         },
         Folders.file("Maps/"), false},
        // Apply takes the text without surrounding blanks, and so does the warning.
        {[&] { QTest::keyClick(edit, Qt::Key_Space); }, Folders.file("Maps/ "), false},
        {[&] {
             QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(edit, Qt::Key_Delete);
         },
         QString(), false},
    };
    for (const auto& step : steps) {
        step.Keys();
        SCOPED_TRACE(edit->text().toStdString());
        ASSERT_EQ(edit->text(), step.Text);
        EXPECT_EQ(page().LabelDownloadDirDoesNotExist->isVisible(), step.Warned);
        if (step.Warned) {
            EXPECT_EQ(page().LabelDownloadDirDoesNotExist->text(), PageText("String_DownloadDirDoesNotExist"));
        }
        EXPECT_TRUE(page().ButtonApplyDownloadDir->isEnabled());
    }
    EXPECT_EQ(Settings->InternetDownloadDir(), Folders.file("Downloads/"));
}

// The page fills the client area, which can be as narrow as the page allows. There the warning typed up
// is read whole in every language: beside the download folder's Apply, never under it, and above the
// search folders' heading.
TEST_F(GeneralSettings, TheMissingFolderWarningIsReadWholeOnThePageAsShown) {
    Parent.show();
    for (const char* language : {"de", "en", "fr", "nl"}) {
        SCOPED_TRACE(language);
        Presenter.reset();
        RunDeferredDeletes();
        delete TLanguage::Instance();
        ASSERT_TRUE(TLanguage::Instance()->Init(
            QStringLiteral(TREKORA_SOURCE_DIR "/resources/trekora.%1.res").arg(QLatin1String(language))));
        Presenter = std::make_shared<TSettingsPresenter>(*Settings, &Subject);
        Presenter->Show(&Parent);
        Parent.resize(page().minimumSize());
        QCoreApplication::processEvents();
        ASSERT_EQ(page().size(), page().minimumSize());
        QLineEdit* edit = page().EditDownloadDir;
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, "new");
        const QLabel* warning = page().LabelDownloadDirDoesNotExist;
        ASSERT_TRUE(warning->isVisible());
        EXPECT_EQ(warning->text(), PageText("String_DownloadDirDoesNotExist"));
        const int needed =
            warning->wordWrap() ? warning->heightForWidth(warning->width()) : warning->sizeHint().height();
        EXPECT_GE(warning->height(), needed);
        if (!warning->wordWrap()) {
            EXPECT_GE(warning->width(), warning->sizeHint().width());
        }
        EXPECT_FALSE(warning->geometry().intersects(page().ButtonApplyDownloadDir->geometry()));
        EXPECT_LT(warning->geometry().bottom(), page().LabelSearchPaths->geometry().top());
    }
}

TEST_F(GeneralSettings, ApplyingTheDownloadFolderReportsOldAndNew) {
    QStringList calls;
    Presenter->SetOnDownloadDirChanged([&](IPresenterSettings* Sender, const QString& Old, const QString& New) {
        EXPECT_EQ(Sender, Presenter.get());
        calls << Old << New;
    });
    // Apply is inactive until the folder was browsed for.
    page().ButtonApplyDownloadDir->click();
    EXPECT_TRUE(calls.isEmpty());
    pick(Folders.file("Maps"));
    page().ButtonSearchDownloadDir->click();
    page().ButtonApplyDownloadDir->click();
    EXPECT_EQ(calls, (QStringList{Folders.file("Downloads/"), Folders.file("Maps/")}));
    EXPECT_EQ(Settings->InternetDownloadDir(), Folders.file("Maps/"));
    EXPECT_FALSE(page().ButtonApplyDownloadDir->isEnabled());
}

TEST_F(GeneralSettings, AddingDeletingAndApplyingSearchFolders) {
    // The documents entry cannot be deleted; another can.
    select(0);
    EXPECT_FALSE(page().ButtonDeleteSearchDir->isEnabled());
    select(1);
    EXPECT_TRUE(page().ButtonDeleteSearchDir->isEnabled());

    // A folder already listed changes nothing and leaves Apply as it was.
    pick(Folders.file("Maps"));
    page().ButtonAddSearchDir->click();
    EXPECT_EQ(page().ListBoxPaths->count(), 2);

    QDir().mkpath(Folders.file("Tours"));
    pick(Folders.file("Tours"));
    page().ButtonAddSearchDir->click();
    ASSERT_EQ(page().ListBoxPaths->count(), 3);
    EXPECT_EQ(page().ListBoxPaths->item(2)->text(), Folders.file("Tours/"));
    EXPECT_TRUE(page().ButtonApplySearchDirs->isEnabled());

    select(1);
    page().ButtonDeleteSearchDir->click();
    EXPECT_EQ(page().ListBoxPaths->count(), 2);

    QStringList reported;
    Presenter->SetOnSearchPathsChanged([&](IPresenterSettings*, const QStringList& Paths) { reported = Paths; });
    page().ButtonApplySearchDirs->click();
    const QStringList expected{documents(), Folders.file("Tours/")};
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(Settings->HDDSearchPathList(), expected);
    EXPECT_FALSE(page().ButtonApplySearchDirs->isEnabled());
}

// Only a folder that joins the list enables Apply: one already listed, or a cancelled picker,
// leaves it as it was, off or on.
TEST_F(GeneralSettings, AddingAListedFolderLeavesApplyAsItWas) {
    Parent.show();
    const struct {
        bool DeleteFirst;
        QString Picked;
    } cases[] = {{false, Folders.file("Maps")},
                 {false, QDir(documents()).absolutePath()},
                 {false, QString()},
                 {true, QDir(documents()).absolutePath()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Picked.toStdString() + (c.DeleteFirst ? " after a deletion" : ""));
        Presenter->ExitView(true);
        Presenter->Show(&Parent);
        if (c.DeleteFirst) {
            select(1);
            QTest::mouseClick(page().ButtonDeleteSearchDir, Qt::LeftButton);
        }
        const QStringList before = [this] {
            TDOSettings values;
            page().GetSettings(values);
            return values.SearchDirectories.Value;
        }();
        const bool applyBefore = page().ButtonApplySearchDirs->isEnabled();
        ASSERT_EQ(applyBefore, c.DeleteFirst);
        pick(c.Picked);
        QTest::mouseClick(page().ButtonAddSearchDir, Qt::LeftButton);
        TDOSettings after;
        page().GetSettings(after);
        EXPECT_EQ(after.SearchDirectories.Value, before);
        EXPECT_EQ(page().ButtonApplySearchDirs->isEnabled(), applyBefore);
        EXPECT_EQ(page().SearchPathsChanged(), applyBefore);
    }
}

TEST_F(GeneralSettings, ShowWithoutParentRaises) {
    TFrameSettings frame;
    try {
        frame.Show(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "[TFrameSettings.Show] Parent win control is needed");
    }
}

// --- Lifetime ----------------------------------------------------------------------------------

// A device event forces the page away while the picker is open: the deferred delete runs in the
// picker's own loop, and neither presenter nor page touch the page afterwards.
TEST_F(GeneralSettings, ForcedExitWhileThePickerIsOpen) {
    QPointer<TFrameSettings> frame = Presenter->Frame();
    Runner.Expect("ShellBrowser", [&](QDialog& d) {
        EXPECT_EQ(Presenter->ExitView(true), 0);
        EXPECT_EQ(Presenter->ExitView(true), 0);
        RunDeferredDeletes();
        static_cast<TFolderPickerDialog&>(d).selectFile(Folders.file("Maps"));
        d.accept();
    });
    frame->ButtonAddSearchDir->click();
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(Presenter->Frame(), nullptr);
}

TEST_F(GeneralSettings, HandlerThatLeavesThePageDuringApply) {
    Presenter->SetOnSearchPathsChanged([&](IPresenterSettings*, const QStringList& Paths) {
        Settings->HDDSearchPathList() = Paths;
        // The main presenter refreshes the current view, which asks the settings page to exit.
        EXPECT_EQ(Presenter->ExitView(true), 0);
        RunDeferredDeletes();
    });
    QPointer<TFrameSettings> frame = Presenter->Frame();
    select(1);
    frame->ButtonDeleteSearchDir->click();
    frame->ButtonApplySearchDirs->click();
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(Settings->HDDSearchPathList(), QStringList{documents()});
    // Shown again, the page is built anew from the settings object.
    Presenter->Show(&Parent);
    ASSERT_NE(Presenter->Frame(), nullptr);
    EXPECT_EQ(Presenter->Frame()->ListBoxPaths->count(), 1);
}

TEST_F(GeneralSettings, DestroyedPresenterDetachesAndIsNeverCalled) {
    QPointer<TFrameSettings> frame = Presenter->Frame();
    Presenter.reset();
    EXPECT_TRUE(Subject.Observers.empty());
    // The page is gone with its presenter; until the deferred delete runs, clicks reach nobody.
    ASSERT_FALSE(frame.isNull());
    frame->CheckBoxHintOnUpdatesMN->click();
    frame->ButtonApplySearchDirs->click();
    RunDeferredDeletes();
    EXPECT_TRUE(frame.isNull());
}

TEST_F(GeneralSettings, DescriptionDialogShowsHeadingAndLines) {
    Runner.Expect("FormRTFDescription", [](QDialog& d) {
        auto& dialog = static_cast<TFormRTFDescription&>(d);
        EXPECT_EQ(d.windowTitle(), PageText("String_Settings_Description"));
        EXPECT_EQ(dialog.LabelHeading->text(), PageText("String_Settings_Description"));
        EXPECT_EQ(d.size(), QSize(519, 400));
        EXPECT_FALSE(dialog.RichEditDescription->toPlainText().isEmpty());
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    page().LabelDescriptionHintOnUpdatesMN->setVisible(true);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(page().LabelDescriptionHintOnUpdatesMN, &release);
    EXPECT_EQ(Runner.Results(), QList<int>{QDialog::Accepted});

    EXPECT_EQ(TFormRTFDescription::PrepareText(QStringLiteral("one \\par two \\par three")),
              QStringLiteral("one\\par\r\ntwo\\par\r\nthree"));
    Runner.Expect("FormRTFDescription", [](QDialog& d) {
        auto& dialog = static_cast<TFormRTFDescription&>(d);
        EXPECT_EQ(dialog.RichEditDescription->toPlainText(), QStringLiteral("one\ntwo <img src=x>"));
        d.done(QDialog::Accepted);
    });
    TFormRTFDescription::DescriptionShowModal(nullptr, "Heading", "{\\rtf1 one \\par two <img src=x>}");
}

} // namespace
