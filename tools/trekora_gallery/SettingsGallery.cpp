/*
 * Renders the settings dialogs and pages in four languages inside a temporary home, whose
 * environment variables point the program's folders and hives there. For each language,
 * renderLanguage reloads the language singleton and installs a TSettingsRunner, which replaces the
 * modal runner. Each RunModal then shows its dialog non-modally, applies the planned step, saves
 * the dialog under the planned name and closes it. Dialogs are planned one at a time, right before
 * they are shown. The settings pages are grabbed from the client area of a gallery main window
 * instead. A language succeeds only when every plan was consumed and saved and every page was
 * written.
 */
#include "SettingsGallery.h"
#include "GalleryMainWindow.h"
#include "GalleryPicture.h"
#include "app/requests/UDownloadFolderChange.h"
#include "app/settings/FDescriptionRTF.h"
#include "app/settings/UNetworkSettingsPresenter.h"
#include "app/settings/USettingsPresenter.h"
#include "app/settings/UShopSettingsPresenter.h"
#include "app/settings/frmNetworkSettingsView.h"
#include "app/settings/frmSettingsView.h"
#include "app/settings/frmShopSettingsView.h"
#include "device/update/USoftwareUpdate.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "foundation/UXMLHelper.h"
#include "foundation/widgets/UFolderPicker.h"
#include "foundation/widgets/UModalRunner.h"
#include "ui/dialogs/FDlgDownloadDir.h"
#include "ui/dialogs/FMessageForm.h"
#include "ui/dialogs/FSoftwareUpdateDlg.h"
#include "ui/dialogs/UShellBrowser.h"
#include "ui/navbar/UCustomNavBar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Release notes as the update server sends them, per language: RTF and plain.
struct TUpdateSamples {
    const char* Code;
    const char* Name;
    const char* Rtf;
    const char* Plain;
};

// One entry per language; sampleUpdate puts all of them into a single update description, each
// text tagged with its language code.
const TUpdateSamples Samples[] = {
    {"de", "Trekora 7.1",
     R"({\rtf1\ansi {\b Neu in Trekora 7.1}\par - GPX-Touren lassen sich direkt auf die SD-Karte kopieren.\par )"
     R"(- Sicherungen sind bis zu doppelt so schnell.\par {\i Behoben:} Der Katalog wird wieder vollständig geladen.})",
     "Neu in Trekora 7.1\n- GPX-Touren lassen sich direkt auf die SD-Karte kopieren.\n"
     "- Sicherungen sind bis zu doppelt so schnell.\nBehoben: Der Katalog wird wieder vollständig geladen."},
    {"en", "Trekora 7.1",
     R"({\rtf1\ansi {\b New in Trekora 7.1}\par - GPX tours can be copied straight to the SD card.\par )"
     R"(- Backups are up to twice as fast.\par {\i Fixed:} the catalogue loads completely again.})",
     "New in Trekora 7.1\n- GPX tours can be copied straight to the SD card.\n- Backups are up to twice as fast.\n"
     "Fixed: the catalogue loads completely again."},
    {"fr", "Trekora 7.1",
     R"({\rtf1\ansi {\b Nouveautés de Trekora 7.1}\par - Les circuits GPX se copient directement sur la carte SD.\par )"
     R"(- Les sauvegardes sont jusqu'à deux fois plus rapides.\par {\i Corrigé :} le catalogue se charge de nouveau entièrement.})",
     "Nouveautés de Trekora 7.1\n- Les circuits GPX se copient directement sur la carte SD.\n"
     "- Les sauvegardes sont jusqu'à deux fois plus rapides.\nCorrigé : le catalogue se charge de nouveau "
     "entièrement."},
    {"nl", "Trekora 7.1",
     R"({\rtf1\ansi {\b Nieuw in Trekora 7.1}\par - GPX-tochten kunnen direct naar de SD-kaart worden gekopieerd.\par )"
     R"(- Back-ups zijn tot twee keer zo snel.\par {\i Opgelost:} de catalogus wordt weer volledig geladen.})",
     "Nieuw in Trekora 7.1\n- GPX-tochten kunnen direct naar de SD-kaart worden gekopieerd.\n"
     "- Back-ups zijn tot twee keer zo snel.\nOpgelost: de catalogus wordt weer volledig geladen."},
};

// Every dialog shown through RunModal is shown, prepared, saved as the next planned picture and
// closed (its Prepare may open a nested dialog, which takes the next picture).
class TSettingsRunner {
public:
    using TPrepare = std::function<void(QDialog&)>;
    explicit TSettingsRunner(QString Folder) : FFolder(std::move(Folder)) {
        // The previous runner is kept and put back by the destructor, so the earlier runner is in
        // place again after each language.
        FPrevious = SetModalRunner([this](QDialog& Dialog) { return Run(Dialog); });
    }
    ~TSettingsRunner() { SetModalRunner(std::move(FPrevious)); }
    // Plans are consumed first in, first out; Prepare may be empty.
    void Plan(const QString& Picture, TPrepare Prepare = {}) { FPlan.append({Picture, std::move(Prepare)}); }
    // A plan left unused counts as a failure, as does a dialog that arrived with no plan.
    [[nodiscard]] bool Ok() const { return FOk && FPlan.isEmpty(); }

private:
    int Run(QDialog& Dialog) {
        // A dialog without a plan is not shown; it returns 0 at once and fails the runner.
        if (FPlan.isEmpty()) {
            std::fprintf(stderr, "unexpected dialog %s\n", qPrintable(Dialog.objectName()));
            FOk = false;
            return 0;
        }
        // The plan is taken before Prepare runs, so a dialog that Prepare opens takes the next
        // plan.
        const auto [picture, prepare] = FPlan.takeFirst();
        // Shown non-modally, so show returns and the dialog can be prepared and grabbed within
        // this call.
        Dialog.setWindowModality(Qt::NonModal);
        Dialog.show();
        // Paints and lays out the dialog before Prepare looks up its children.
        QCoreApplication::processEvents();
        if (prepare)
            prepare(Dialog);
        QCoreApplication::processEvents();
        // An empty picture name prepares the dialog without saving it.
        if (!picture.isEmpty() && !SaveWindowPicture(Dialog, FFolder + "/" + picture + ".png"))
            FOk = false;
        // Prepare may already have closed the dialog. Only a dialog that is still visible is ended
        // with result 2, and whatever result it holds is returned to the caller of RunModal.
        if (Dialog.isVisible())
            Dialog.done(2);
        return Dialog.result();
    }

    QString FFolder;
    QList<std::pair<QString, TPrepare>> FPlan;
    bool FOk = true;
    TModalRunner FPrevious;
};

// The picker's folder list fills in the background: wait (briefly) until it has.
void waitForFolders(QDialog& Dialog) {
    // Without a file-system model there is nothing to wait for, and only one event pass is made.
    auto* model = Dialog.findChild<QFileSystemModel*>();
    bool loaded = false;
    if (model)
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &Dialog, [&loaded] { loaded = true; });
    QElapsedTimer waited;
    waited.start();
    // Polls in 20 ms slices until the first directoryLoaded signal or for 2 seconds, whichever
    // comes first; a timeout is not reported.
    while (model && !loaded && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
}

std::unique_ptr<TSoftwareUpdate> sampleUpdate(const QString& Folder, bool Rtf) {
    QString names, notes;
    for (const TUpdateSamples& s : Samples) {
        // Each sample adds one text element to names and one to notes; the notes sit in CDATA, so
        // RTF braces and backslashes pass through unchanged.
        names += QStringLiteral("<text lang=\"%1\">%2</text>").arg(s.Code, QString::fromUtf8(s.Name));
        notes += QStringLiteral("<text lang=\"%1\"><![CDATA[%2]]></text>")
                     .arg(s.Code, QString::fromUtf8(Rtf ? s.Rtf : s.Plain));
    }
    // Version and download size are fixed; 48734208 bytes is about 46.5 MiB.
    const QString xml = "<software-update><name>" + names + "</name><versioninfo>" + notes +
                        "</versioninfo><version>7.1.0</version><download-size>48734208</download-size>"
                        "</software-update>";
    // The description is written into the home folder and read back through TXMLHelper, so the
    // dialog gets the update as loaded from a file. The same file is overwritten for the second
    // format.
    const QString file = Folder + "/update.xml";
    QFile out(file);
    // A failed open or write returns nullptr, which ends this language with false.
    if (!out.open(QIODevice::WriteOnly) || out.write(xml.toUtf8()) < 0)
        return nullptr;
    out.close();
    TXMLHelper helper;
    if (!helper.Load(file, QStringLiteral("/software-update")))
        return nullptr;
    auto update = std::make_unique<TSoftwareUpdate>(TFCParameter::Instance(), TInternetServices{});
    update->LoadFromXML(helper, helper.RootNode());
    return update;
}

bool renderLanguage(const QString& Code, const QString& Home, const QString& Folder) {
    // The old singleton is deleted first, so Instance builds a fresh one for this language.
    delete TLanguage::Instance();
    const QString languageFile = LanguageFileName(QCoreApplication::applicationDirPath() + "/trekora", Code);
    if (!QFileInfo::exists(languageFile)) {
        std::fprintf(stderr, "missing %s\n", qPrintable(languageFile));
        return false;
    }
    TLanguage::Instance()->Init(languageFile);
    TLanguage::Instance()->SetLanguageID(Code);
    // The runner exists from here to the end of the function, so every dialog below goes through
    // it.
    TSettingsRunner runner(Folder);
    const auto picture = [&Code](const char* Name) { return QString::fromLatin1(Name) + "_" + Code; };
    const QString documents = Home + "/Documents";

    {
        TFormDownloadDir form;
        // No Downloads folder is made in the temporary home, so this picture shows the missing
        // case; the next one uses TrekoraData, which exists.
        form.SetSearchDir(Home + "/Downloads/Trekora/");
        runner.Plan(picture("downloaddir_missing"));
        RunModal(form);
    }
    {
        TFormDownloadDir form;
        form.SetSearchDir(documents + "/TrekoraData/");
        runner.Plan(picture("downloaddir_present"));
        RunModal(form);
    }
    // The same dialog is rendered with RTF and then with plain notes, each from a freshly written
    // description.
    for (const bool rtf : {true, false}) {
        const auto update = sampleUpdate(Home, rtf);
        if (!update)
            return false;
        TFormSoftwareUpdateDlg form;
        form.InitSoftwareUpdateData(*update);
        runner.Plan(picture(rtf ? "update_rtf" : "update_plain"));
        RunModal(form);
    }
    {
        // The picker as the download-folder dialog opens it for a missing folder: at the documents.
        TFormDownloadDir form;
        TShellBrowser browser;
        // Set up as the download dialog does for a missing folder: the dialog's headline as title,
        // starting at the documents folder.
        browser.LabelTitle = form.Headline();
        browser.Domain = sdMyDocuments;
        browser.Options |= TBrowseOptions::IncludeStatusText;
        browser.StartDirectory = documents;
        // Before the grab, the picker is resized, given time to list its folders and has
        // TrekoraData made current.
        runner.Plan(picture("picker"), [&documents](QDialog& Dialog) {
            Dialog.resize(620, 400);
            waitForFolders(Dialog);
            // Selected in the list, as a click leaves it.
            auto* model = Dialog.findChild<QFileSystemModel*>();
            auto* view = Dialog.findChild<QListView*>(QStringLiteral("listView"));
            if (model && view)
                view->setCurrentIndex(model->index(documents + "/TrekoraData"));
            QCoreApplication::processEvents();
        });
        // The dialog that Execute opens is expected to take the picker plan; otherwise the runner
        // reports a leftover or unexpected dialog.
        browser.Execute();
    }
    TFCParameter& settings = TFCParameter::Instance();
    // A settings page as the program shows it: in the main window's client area, under its skin.
    const auto page = [&](const QString& Name, auto Presenter, auto FrameOf) {
        TGalleryMainWindow window;
        window.Form->DisplaySettings();
        QWidget* area = window.Form->GetClientArea();
        window.Form->show();
        QCoreApplication::processEvents();
        Presenter->Show(area);
        // Sets what the picture shows beside the stored values; the page sizes itself to the client
        // area, as in the program.
        (void)FrameOf(*Presenter);
        QCoreApplication::processEvents();
        const bool saved = SaveWidgetPicture(*area, Folder + "/" + Name + ".png");
        // The view is ended and posted deferred deletions are run, so the page's widgets go before
        // the window is destroyed at the end of the lambda.
        Presenter->ExitView(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return saved;
    };
    bool ok = true;
    // Stored values the general page shows: a download folder inside the documents and two search
    // paths.
    settings.SetInternetDownloadDir(documents + "/TrekoraData/");
    settings.HDDSearchPathList() = QStringList{documents + "/", documents + "/Karten/"};
    ok = page(picture("page_general"), std::make_shared<TSettingsPresenter>(settings, nullptr),
              [](TSettingsPresenter& P) { return P.Frame(); }) &&
         ok;
    // A chosen download folder that does not exist yet: the page warns under the field.
    ok = page(picture("page_general_missing"), std::make_shared<TSettingsPresenter>(settings, nullptr),
              [](TSettingsPresenter& P) {
                  P.Frame()->ShowWarningDownloadDir(LanguageText("String_DownloadDirDoesNotExist"));
                  return P.Frame();
              }) &&
         ok;
    TInternetSettings proxy = settings.InternetSettings();
    proxy.UseProxyServer = true;
    proxy.InheritProxySettings = true;
    proxy.HTTPProxyServer = QStringLiteral("proxy.example.net");
    proxy.HTTPProxyPort = 3128;
    proxy.HTTPProxyUserName = QStringLiteral("walker");
    proxy.HTTPProxyPassword = QStringLiteral("gallery-secret");
    // The SSL section copies every HTTP value, so both sections of the page show the same proxy.
    proxy.SSLProxyServer = proxy.HTTPProxyServer;
    proxy.SSLProxyPort = proxy.HTTPProxyPort;
    proxy.SSLProxyUserName = proxy.HTTPProxyUserName;
    proxy.SSLProxyPassword = proxy.HTTPProxyPassword;
    // The earlier settings are read before the change and restored right after the network page,
    // so later pictures see the original settings.
    const TInternetSettings before = settings.InternetSettings();
    settings.SetInternetSettings(proxy);
    ok = page(picture("page_network"), std::make_shared<TNetworkSettingsPresenter>(settings, nullptr),
              [](TNetworkSettingsPresenter& P) { return P.Frame(); }) &&
         ok;
    settings.SetInternetSettings(before);
    // The shop page with both validation errors: auto-login on, an address that is none, no password.
    settings.SetShopLogin(QStringLiteral("walker.example.org"));
    settings.SetShopPassword(QString());
    settings.SetShopAutoLogin(true);
    ok = page(picture("page_shop"), std::make_shared<TShopSettingsPresenter>(settings, nullptr, TURLOpener{}),
              [](TShopSettingsPresenter& P) { return P.Frame(); }) &&
         ok;
    // Login and auto-login are cleared after the shop page; the password stays empty.
    settings.SetShopLogin(QString());
    settings.SetShopAutoLogin(false);
    // A download folder the catalogue could not follow: the folder stays as it was. A folder of
    // thousands of characters is named by its start and its end.
    TLanguage* language = TLanguage::Instance();
    // Planned before ShowMessageDialog, whose dialog is expected to take this picture.
    runner.Plan(picture("downloaddir_not_changed"));
    ShowMessageDialog(
        nullptr, language->GetStrRes(QStringLiteral("Title_Error")),
        TDialogBody(DownloadDirNotChangedText(QStringLiteral("/media/anna/Wanderkarten/Trekora/"),
                                              QStringLiteral("/home/anna/Documents/TrekoraData/"),
                                              language->GetStrRes(QStringLiteral("String_Windows_Error_112")))));
    QString longFolder = QStringLiteral("/media/anna/Wanderkarten");
    // Grows by whole 35-character segments from a 24-character start until the length reaches
    // 4400: 126 segments give 4434, and the trailing /Trekora/ adds 9, for 4443.
    while (longFolder.size() < 4400)
        longFolder += QStringLiteral("/Unterordner mit einem langen Namen");
    longFolder += QStringLiteral("/Trekora/");
    runner.Plan(picture("downloaddir_not_changed_long"));
    ShowMessageDialog(
        nullptr, language->GetStrRes(QStringLiteral("Title_Error")),
        TDialogBody(DownloadDirNotChangedText(longFolder, QStringLiteral("/home/anna/Documents/TrekoraData/"),
                                              language->GetStrRes(QStringLiteral("String_Windows_Error_82")))));
    // Planned before the description dialog opens, which takes this last picture of the language.
    runner.Plan(picture("description"));
    TFormRTFDescription::DescriptionShowModal(
        nullptr, TLanguage::Instance()->GetStrRes(QStringLiteral("String_Settings_Description")),
        TLanguage::Instance()->GetStrRes(QStringLiteral("String_Settings_RTF_Description_MN_Updates")));
    // False when any page failed, or when a plan was left over, unexpected or not saved.
    return runner.Ok() && ok;
}

} // namespace

bool RenderSettingsGallery(const QString& Folder) {
    // A home of its own: the settings object reads hives and makes folders, the picker shows folders.
    QTemporaryDir home;
    if (!home.isValid())
        return false;
    const QString root = home.path();
    // Downloads is not among these folders, which gives the first download-folder picture its
    // missing folder.
    for (const char* sub :
         {"Desktop", "Documents/TrekoraData", "Documents/GPX", "Documents/Karten", "config", "data", "registry"})
        QDir().mkpath(root + "/" + sub);
    // From here on, the program's folder and hive lookups resolve inside the temporary home.
    qputenv("HOME", root.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (root + "/data").toLocal8Bit());
    qputenv("XDG_DOCUMENTS_DIR", (root + "/Documents").toLocal8Bit());
    qputenv("XDG_DESKTOP_DIR", (root + "/Desktop").toLocal8Bit());
    qputenv("TREKORA_REGISTRY_DIR", (root + "/registry").toLocal8Bit());

    // The pages are shown in the main window, whose skin picks the side bar's views.
    RegisterCustomNavBarViews();
    bool ok = true;
    // renderLanguage comes first in each expression, so one failed language does not skip the
    // rest.
    for (const char* code : {"de", "en", "fr", "nl"})
        ok = renderLanguage(QString::fromLatin1(code), root, Folder) && ok;
    UnregisterCustomNavBarViews();
    // Deleted once more, because renderLanguage leaves the last language loaded.
    delete TLanguage::Instance();
    return ok;
}
