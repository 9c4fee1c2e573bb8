// The download folder as plug-ins receive it. Typed on the general page with or without its
// trailing slash, or found either way in a hive an earlier version wrote, the folder is kept in
// one form: a plug-in's GPX folder lies inside it and its download path ends in the separator.
#include "PluginHostFixture.h"
#include "SettingsPagesFixture.h"

#include "app/settings/USettingsPresenter.h"
#include "app/settings/frmSettingsView.h"
#include "foundation/UParameter.h"
#include "platform/URegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString SettingsKey = QStringLiteral("\\Software\\Trekora\\Trekora");

class DownloadFolderForPlugins : public PluginHostTest {
protected:
    void SetUp() override {
        PluginHostTest::SetUp();
        // The page's change reaches the presenter's own handling, which moves the catalogue.
        Backup.reset();
        Area.resize(640, 480);
        Area.show();
    }
    void TearDown() override {
        dropPage();
        PluginHostTest::TearDown();
    }
    // The program as it starts, with its general settings page.
    void startWithPage() {
        Window = std::make_shared<TFakeWindowFactory>();
        ON_CALL(Window->View, GetClientArea()).WillByDefault(testing::Return(&Area));
        createShown();
        General = std::make_shared<TSettingsPresenter>(TFCParameter::Instance(), &subject());
        Presenter->SetSettings(General);
        Presenter->SetSettingsPresenter(General);
    }
    void dropPage() {
        Presenter.reset();
        General.reset();
        RunDeferredDeletes();
    }
    static void writeStoredFolder(const QString& Folder) {
        TRegistry registry(rkCurrentUser);
        ASSERT_TRUE(registry.OpenKey(SettingsKey, true));
        registry.WriteString(QStringLiteral("InternetDownloadDir"), Folder);
    }
    static QString storedFolder() {
        TRegistry registry(rkCurrentUser);
        if (!registry.OpenKeyReadOnly(SettingsKey))
            return QStringLiteral("no key");
        return registry.ReadString(QStringLiteral("InternetDownloadDir"));
    }
    TRoutixHost& host() { return *dynamic_cast<TMainPlugins&>(*context().Seams().Plugins).Host(); }

    QWidget Area;
    std::shared_ptr<TSettingsPresenter> General;
};

TEST_F(DownloadFolderForPlugins, OneFormFromThePageAndFromAnOlderHive) {
    registerPlugins({"log"});
    // The catalogue moves with an applied folder; each case starts from a copy of its own.
    const QString catalogue = Download.path() + "/Cat5.xml";
    QFile original(catalogue);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray catalogueBytes = original.readAll();
    original.close();
    const TempFolder elsewhere;
    const struct {
        const char* Name;
        QString Folder;
        bool Typed;
    } cases[] = {
        {"typed without its slash", elsewhere.file("typed"), true},
        {"typed with its slash", elsewhere.file("typed too/"), true},
        {"an older hive without the slash", elsewhere.file("stored"), false},
        {"an older hive with the slash", elsewhere.file("stored too/"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = c.Folder.endsWith('/') ? c.Folder : c.Folder + '/';
        if (!QFileInfo::exists(catalogue))
            Download.write("Cat5.xml", catalogueBytes);
        if (c.Typed) {
            TFCParameter::Instance().SetInternetDownloadDir(Download.path() + "/");
            startWithPage();
            Presenter->ShowSettings();
            TFrameSettings* page = General->Frame();
            ASSERT_NE(page, nullptr);
            page->EditDownloadDir->setFocus();
            QTest::keyClick(page->EditDownloadDir, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(page->EditDownloadDir, c.Folder);
            QTest::mouseClick(page->ButtonApplyDownloadDir, Qt::LeftButton);
            for (const auto& shown : Dialogs->Shown)
                ADD_FAILURE() << shown.Text.toStdString();
            EXPECT_EQ(page->EditDownloadDir->text(), folder);
        } else {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::copy(catalogue, folder + "Cat5.xml"));
            writeStoredFolder(c.Folder);
            TFCParameterTestAccess::fresh();
            startWithPage();
        }
        EXPECT_EQ(TFCParameter::Instance().InternetDownloadDir(), folder);

        QString path;
        bool ok = false;
        EXPECT_EQ(host().GetDownloadPath(path, ok), S_OK);
        EXPECT_TRUE(ok);
        EXPECT_EQ(path, folder);
        Presenter->RequestAvailablePlugins();
        ASSERT_FALSE(Populated.isEmpty());
        calls();
        Presenter->StartPlugin(Populated.last().at(0));
        EXPECT_TRUE(calls().contains("testplugin_log SetProperty GpxDirectory=" + folder + "GPX"));

        // The exit's save stores the same form.
        ASSERT_EQ(Presenter->ExitView(false), 0);
        dropPage();
        EXPECT_EQ(storedFolder(), folder);
    }
}

} // namespace
