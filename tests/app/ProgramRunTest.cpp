// The real program from start to close on the demo environment, in this process: every dialog the
// start offers is answered, the main window opens on the settings view, and closing it ends the run
// with nothing left behind.
#include "ProgramRunFixture.h"
#include "TrekoraVersion.h"
#include "app/main/UMainCommands.h"
#include "app/settings/frmNetworkSettingsView.h"
#include "app/settings/frmSettingsView.h"
#include "app/settings/frmShopSettingsView.h"
#include "device/update/USoftwareUpdate.h"
#include "foundation/UFormatText.h"
#include "foundation/UInternetInterface.h"
#include "foundation/ULanguage.h"
#include "foundation/UWebServices.h"
#include "foundation/widgets/UPictureBox.h"
#include "platform/URegistry.h"
#include "support/CryptoApiBlob.h"
#include "support/LoopbackHttpServer.h"
#include "tools/signing/UUpdateSigner.h"
#include "ui/dialogs/FInfo.h"
#include "ui/dialogs/FMessageForm.h"
#include "ui/navbar/frmMenuSidebar.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <algorithm>

using namespace ProgramRunSupport;

class ProgramRun : public ProgramRunFixture {};

TEST_F(ProgramRun, StartsOnTheDemoDeviceAndClosesCleanly) {
    // Every dialog of the start is answered at once: the welcome page with OK, anything else (the
    // backup offer among them) declined.
    QStringList shown;
    const auto answer = [&shown](QDialog& Dialog) {
        shown << Dialog.objectName();
        return Dialog.objectName() == QLatin1String("FormFrameDialog") ? int(QDialog::Accepted)
                                                                       : int(QDialog::Rejected);
    };
    // Once the loop runs the window shows itself; then it is looked at and closed.
    bool settingsShown = false;
    bool deviceConnected = false;
    bool devicePictureShown = false;
    QStringList threadsWhileRunning;
    EXPECT_TRUE(runUntilShown(answer, [&](TFormMain& Window) {
        threadsWhileRunning = programThreads();
        // The demo device was plugged in before the start.
        deviceConnected =
            TStateSubject::Existing() != nullptr && TStateSubject::Existing()->HasApplicationState(asDeviceConnected);
        // The demo keeps its device's picture where the program caches the pictures it fetched.
        devicePictureShown = !Window.FSidebarMenuFrame->ImageDevice->Picture().isNull();
        const QWidget* settings = Window.GetClientArea()->findChild<QWidget*>(QStringLiteral("FrameSettings"));
        settingsShown = settings != nullptr && settings->isVisible();
    }));
    EXPECT_TRUE(deviceConnected);
    EXPECT_TRUE(devicePictureShown);
    EXPECT_TRUE(settingsShown) << shown.join(' ').toStdString();
    // The job queue's dispatchers ran while the window was open; none is left after.
    EXPECT_TRUE(threadsWhileRunning.contains(QStringLiteral("trk-queue")))
        << threadsWhileRunning.join(' ').toStdString();
    expectNothingLeft();
    // The settings were written: the next start is not a first start.
    EXPECT_FALSE(TFCParameterTestAccess::fresh().FirstStart());
}

TEST_F(ProgramRun, WithoutACatalogueTheStartSaysSoAndEndsBeforeAnyWindow) {
    ASSERT_TRUE(QFile::remove(Demo + "downloads/Cat5.xml"));
    QStringList messages;
    bool windowExisted = false;
    const auto answer = [&](QDialog& Dialog) {
        windowExisted = windowExisted || RunningMainWindow() != nullptr;
        if (const auto* message = qobject_cast<TMessageForm*>(&Dialog))
            messages << message->PlainText();
        else
            messages << Dialog.objectName();
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(run(answer), 0);
    EXPECT_EQ(messages, QStringList{TLanguage::Instance()->GetStrRes(QStringLiteral("String_Error_NoCatalogFile"))});
    EXPECT_FALSE(windowExisted);
    expectNothingLeft();
    // No settings were written: the next start is still a first start.
    EXPECT_TRUE(TFCParameterTestAccess::fresh().FirstStart());
}

TEST_F(ProgramRun, AfterTheUserHiveIsSetAsideAsDamagedTheDemoStillStartsOnItsCatalogue) {
    // The user's settings file is damaged: the start sets it aside and goes on with what the
    // machine's hive holds, which must still lead to the demo's catalogue.
    QFile hive(Demo + "registry/HKCU.reg");
    ASSERT_TRUE(hive.open(QIODevice::WriteOnly | QIODevice::Truncate));
    hive.write(QByteArray("\0\0\0 not a hive\n", 16));
    hive.close();
    QStringList messages;
    const auto answer = [&messages](QDialog& Dialog) {
        if (const auto* message = qobject_cast<TMessageForm*>(&Dialog))
            messages << message->PlainText();
        return Dialog.objectName() == QLatin1String("FormFrameDialog") ? int(QDialog::Accepted)
                                                                       : int(QDialog::Rejected);
    };
    EXPECT_TRUE(runUntilShown(answer, [](TFormMain&) {})) << messages.join(" | ").toStdString();
    EXPECT_FALSE(messages.contains(TLanguage::Instance()->GetStrRes(QStringLiteral("String_Error_NoCatalogFile"))));
    // The user was told why the settings start afresh.
    const QString damaged = TLanguage::Instance()->GetStrRes(QStringLiteral("String_Settings_Damaged"));
    EXPECT_TRUE(std::any_of(messages.cbegin(), messages.cend(), [&](const QString& Text) {
        return Text.startsWith(damaged.section("%s", 0, 0));
    })) << messages.join(" | ").toStdString();
    expectNothingLeft();
    // The next start finds the demo's folders too.
    TFCParameter& settings = TFCParameterTestAccess::fresh();
    EXPECT_EQ(settings.InternetDownloadDir(), Demo + "downloads/");
    EXPECT_EQ(settings.DefaultBackupDir(), Demo + "backup/");
}

TEST_F(ProgramRun, ANewerVersionAtStartIsInstalledSilentlyAndTheRunEndsWithoutItsLoop) {
    // The update server announces the next build with an installer signed by the update key the
    // program trusts; the installer leaves a marker.
    const QString marker = Root.file(QStringLiteral("installer-ran"));
    const QByteArray installer = "#!/bin/sh\necho started > '" + marker.toUtf8() + "'\n";
    const TCryptoApiKey& key = CryptoApiTestKey::shared(2048).key();
    QFile pub(Demo + "keys/" + UpdateSigner::PublicKeyFileName);
    ASSERT_TRUE(pub.open(QIODevice::WriteOnly));
    pub.write(key.PublicKeyPem());
    pub.close();
    LoopbackHttpServer server;
    server.serveFile(QStringLiteral("/files/setup.bin"), installer);
    server.serveFile(QStringLiteral("/files/setup.bin.sig"), key.SignSha256(installer));
    const QByteArray info = updateInformation(1, server.url(QStringLiteral("/files/setup.bin")), installer);
    server.serveFile(QStringLiteral("/wayhub/update/wayhub_update.xml"), info, "text/xml");
    // The machine is online: the home page answers.
    server.serveStatus(QStringLiteral("/"), 200);
    Internet.ConnectionState = [] { return true; };
    WebServices::SetBaseAddress(server.baseUrl());
    {
        // The demo's administrator points the update address nowhere; here it is the server's.
        TRegistry machine(rkLocalMachine);
        ASSERT_TRUE(machine.OpenKey(QStringLiteral("\\Software\\Trekora\\Trekora"), false));
        machine.WriteString(QStringLiteral("UpdateUrl"),
                            server.url(QStringLiteral("/wayhub/update/wayhub_update.xml")));
    }
    // The settings read their addresses when they are made.
    TFCParameterTestAccess::drop();
    QFile::remove(TSoftwareUpdate::InstallerPath());

    // Anything the start offers is declined. Nothing closes the window: had the event loop run,
    // the watchdog would end the run and fail the test.
    QStringList shown;
    const int result = run([&shown](QDialog& Dialog) {
        shown << Dialog.objectName();
        return int(QDialog::Rejected);
    });
    WebServices::SetBaseAddress({});

    EXPECT_EQ(result, 0) << shown.join(' ').toStdString();
    // The installer runs on its own.
    QDeadlineTimer deadline(TestPatience);
    while (!QFileInfo(marker).size() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    EXPECT_GT(QFileInfo(marker).size(), 0) << "the installer did not run";
    QFile::remove(TSoftwareUpdate::InstallerPath());
    expectNothingLeft();
}

namespace {

// Opens the menu of the menu bar and clicks its entry, as the user does.
void chooseFromMenu(TFormMain& Window, const char* Menu, const char* Entry) {
    QMenuBar* bar = Window.menuBar();
    auto* menu = bar->findChild<QMenu*>(QLatin1String(Menu));
    ASSERT_NE(menu, nullptr) << Menu;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(menu->isVisible()) << Menu;
    QAction* entry = nullptr;
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String(Entry))
            entry = action;
    ASSERT_NE(entry, nullptr) << Entry;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
}

} // namespace

// On a desktop where no program opens addresses or text files, the commands that hand one over
// are chosen from the menus with the mouse: Support, the device manual, and the licence link of the
// about box. Each tells the user that nothing opened it, in the program's message, and names the
// address or the file.
TEST_F(ProgramRun, WhereNothingOpensALinkTheUserIsToldWhatToOpen) {
    QList<QUrl> handedOver;
    Internet.URLOpener = [&handedOver](const QUrl& Url) {
        handedOver << Url;
        return false;
    };
    QStringList told;
    const auto answer = [&](QDialog& Dialog) {
        if (auto* message = qobject_cast<TMessageForm*>(&Dialog)) {
            if (message->cxLabelHeading->text() == LanguageText("String_Not_Opened_Heading"))
                told << message->PlainText();
            return int(QDialog::Accepted);
        }
        if (auto* about = qobject_cast<TFormInfo*>(&Dialog)) {
            about->show();
            QTest::mouseClick(about->LabelLicense, Qt::LeftButton);
            return int(QDialog::Accepted);
        }
        return Dialog.objectName() == QLatin1String("FormFrameDialog") ? int(QDialog::Accepted)
                                                                       : int(QDialog::Rejected);
    };
    const auto choose = chooseFromMenu;
    QStringList expected;
    EXPECT_TRUE(runUntilShown(answer, [&](TFormMain& Window) {
        const QString language = TLanguage::Instance()->LanguageID();
        const QString licence = QCoreApplication::applicationDirPath() + "/" +
                                TLanguage::Instance()->GetStrRes(QStringLiteral("String_License_File_Name"));
        const QString format = TLanguage::Instance()->GetStrRes(QStringLiteral("String_Not_Opened_Text"));
        expected = QStringList{FormatText(format, {WebPageURL(TWebPage::Support, language)}),
                               FormatText(format, {WebPageURL(TWebPage::SoftwareManuals, language)}),
                               FormatText(format, {licence})};
        choose(Window, "miService", "dxBarButtonSupport");
        choose(Window, "miService", "dxBarButtonNavigatorManual");
        choose(Window, "miHelp", "dxBarButtonInfoAbout");
    }));
    EXPECT_EQ(handedOver.size(), 3);
    // The message shows the language text's line breaks (CR LF) as lines.
    EXPECT_EQ(told, expected.replaceInStrings(QStringLiteral("\r\n"), QStringLiteral("\n")));
    expectNothingLeft();
}

// Each settings page fills the window's client area and its fields follow the window: shown in a
// window 1,600 pixels wide and then narrowed to 1,100, the page keeps filling the area and its
// fields lose the 500 pixels the area lost. The general and the network page are chosen from the
// Options menu; the shop page, which no menu lists, through the window's action.
TEST_F(ProgramRun, SettingsPagesFollowTheWindowsWidth) {
    const auto answer = [](QDialog& Dialog) {
        return Dialog.objectName() == QLatin1String("FormFrameDialog") ? int(QDialog::Accepted)
                                                                       : int(QDialog::Rejected);
    };
    EXPECT_TRUE(runUntilShown(answer, [&](TFormMain& Window) {
        Window.setWindowState(Qt::WindowNoState);
        QWidget* area = Window.GetClientArea();
        const auto widthOf = [&](int WindowWidth, QWidget* Page, QWidget* Field) {
            Window.resize(WindowWidth, 800);
            QCoreApplication::processEvents();
            EXPECT_EQ(Window.width(), WindowWidth);
            EXPECT_EQ(Page->geometry(), area->rect()) << WindowWidth;
            return Field->width();
        };
        const struct {
            const char* Page;
            std::function<void()> Choose;
            std::function<QWidget*()> Find;
            std::function<QList<QWidget*>(QWidget*)> Fields;
        } pages[] = {
            {"general", [&] { chooseFromMenu(Window, "miOptions", "dxBarButtonOptionsSettings"); },
             [&] { return static_cast<QWidget*>(area->findChild<TFrameSettings*>()); },
             [](QWidget* Page) {
                 auto* page = static_cast<TFrameSettings*>(Page);
                 return QList<QWidget*>{static_cast<QWidget*>(page->EditDownloadDir), page->ListBoxPaths};
             }},
            {"network", [&] { chooseFromMenu(Window, "miOptions", "dxBarButtonOptionsNetworkSettings"); },
             [&] { return static_cast<QWidget*>(area->findChild<TFrameNetworkSettings*>()); },
             [](QWidget* Page) {
                 auto* page = static_cast<TFrameNetworkSettings*>(Page);
                 return QList<QWidget*>{static_cast<QWidget*>(page->EditHttpProxyServer), page->EditHttpProxyUsername,
                                        page->EditSSLProxyPasswort};
             }},
            {"shop", [&] { Window.findChild<QAction*>(QStringLiteral("acViewShopSettingsRequest"))->trigger(); },
             [&] { return static_cast<QWidget*>(area->findChild<TFrameShopSettings*>()); },
             [](QWidget* Page) {
                 auto* page = static_cast<TFrameShopSettings*>(Page);
                 return QList<QWidget*>{static_cast<QWidget*>(page->EditEmail), page->EditPassword};
             }},
        };
        for (const auto& p : pages) {
            SCOPED_TRACE(p.Page);
            Window.resize(1600, 800);
            QCoreApplication::processEvents();
            p.Choose();
            QWidget* page = p.Find();
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(page->isVisible());
            for (QWidget* field : p.Fields(page)) {
                SCOPED_TRACE(field->objectName().toStdString());
                const int wide = widthOf(1600, page, field);
                const int narrow = widthOf(1100, page, field);
                EXPECT_EQ(wide - narrow, 500);
            }
        }
    }));
    expectNothingLeft();
}
