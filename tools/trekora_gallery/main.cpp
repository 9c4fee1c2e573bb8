// trekora_gallery --dialogs OUTDIR
// trekora_gallery --sidebar OUTDIR (see SidebarGallery.h)
// trekora_gallery --plugins OUTDIR (the plug-in manager, see PluginGallery.h)
// trekora_gallery --lifecycle OUTDIR (see LifecycleGallery.h)
// trekora_gallery --settings OUTDIR (see SettingsGallery.h)
// trekora_gallery --charts OUTDIR (see ChartGallery.h)
// trekora_gallery --gpx OUTDIR (the GPX manager's dialogs and frame, see GpxGallery.h)
// trekora_gallery --actions OUTDIR (the main window's menus, job list and alerts, see ActionsGallery.h)
// trekora_gallery --mainwindow OUTDIR (see MainWindowGallery.h)
// trekora_gallery --backup OUTDIR (the backup-manager wizards, see BackupGallery.h)
// trekora_gallery --grids OUTDIR (the main window's catalogue grid, see GridGallery.h)
// Renders every message and question dialog in its typical states, in each language, offscreen to
// OUTDIR/<dialog>_<language>.png (with the window title drawn above the dialog), so their texts and
// layout can be looked at without a display.
#include "ActionsGallery.h"
#include "BackupGallery.h"
#include "ChartGallery.h"
#include "GalleryPicture.h"
#include "GallerySamples.h"
#include "GalleryWorkDialogs.h"
#include "GpxGallery.h"
#include "GridGallery.h"
#include "LifecycleGallery.h"
#include "MainWindowGallery.h"
#include "PluginGallery.h"
#include "SettingsGallery.h"
#include "SidebarGallery.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UModalRunner.h"
#include "ui/dialogs/FCallBackForm.h"
#include "ui/dialogs/FCallBackFormTripleButton.h"
#include "ui/dialogs/FCallbackFormLink.h"
#include "ui/dialogs/FMessageForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <cstdio>
#include <functional>

namespace {

// One showing the gallery expects: what to do with the dialog once it is up (this may open a
// nested dialog, which takes the next step), and the picture to save of it (none: not saved).
struct TStep {
    QString Picture;
    std::function<void(QDialog&)> Prepare;
};

class TGalleryRunner {
public:
    explicit TGalleryRunner(QString Folder) : FFolder(std::move(Folder)) {
        FPrevious = SetModalRunner([this](QDialog& dialog) { return Run(dialog); });
    }
    ~TGalleryRunner() { SetModalRunner(std::move(FPrevious)); }

    void Plan(QList<TStep> Steps) { FSteps = std::move(Steps); }
    [[nodiscard]] bool Ok() const { return FOk && FSteps.isEmpty(); }

private:
    int Run(QDialog& dialog) {
        if (FSteps.isEmpty()) {
            std::fprintf(stderr, "unexpected dialog %s\n", qPrintable(dialog.objectName()));
            FOk = false;
            return 0;
        }
        const TStep step = FSteps.takeFirst();
        dialog.setWindowModality(Qt::NonModal);
        dialog.show();
        QCoreApplication::processEvents();
        if (step.Prepare)
            step.Prepare(dialog);
        QCoreApplication::processEvents();
        if (!step.Picture.isEmpty() && !Save(dialog, step.Picture))
            FOk = false;
        if (dialog.isVisible())
            dialog.done(2);
        return dialog.result();
    }

    bool Save(QDialog& dialog, const QString& name) { return SaveWindowPicture(dialog, FFolder + "/" + name + ".png"); }

    QString FFolder;
    QList<TStep> FSteps;
    bool FOk = true;
    TModalRunner FPrevious;
};

void pressKey(QDialog& dialog, int key) {
    QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

void tick(QDialog& dialog, const char* name, bool checked) {
    if (auto* box = dialog.findChild<QCheckBox*>(QLatin1String(name)))
        box->setChecked(checked);
}

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

bool loadLanguage(const char* Code) {
    delete TLanguage::Instance();
    const QString languageFile = LanguageFileName(QCoreApplication::applicationDirPath() + "/trekora", Code);
    if (!QFileInfo::exists(languageFile)) {
        std::fprintf(stderr, "missing %s\n", qPrintable(languageFile));
        return false;
    }
    TLanguage::Instance()->Init(languageFile);
    TLanguage::Instance()->SetLanguageID(Code);
    return true;
}

// Plans showings on the gallery's runner.
TPlanShowings planOn(TGalleryRunner& Runner) {
    return [&Runner](const QList<TGalleryShowing>& showings) {
        QList<TStep> steps;
        for (const TGalleryShowing& showing : showings)
            steps.append({showing.Picture, showing.Prepare});
        Runner.Plan(steps);
    };
}

bool renderPlugins(const TGallerySamples& s, const QString& folder) {
    if (!loadLanguage(s.Code))
        return false;
    TGalleryRunner runner(folder);
    const bool rendered = RenderPluginDialogs(QString::fromLatin1(s.Code), planOn(runner));
    return runner.Ok() && rendered;
}

bool renderLifecycle(const TGallerySamples& s, const QString& folder) {
    if (!loadLanguage(s.Code))
        return false;
    TGalleryRunner runner(folder);
    const bool rendered = RenderLifecycleWindows(QString::fromLatin1(s.Code), folder, planOn(runner));
    return runner.Ok() && rendered;
}

bool renderLanguage(const TGallerySamples& s, const QString& folder) {
    if (!loadLanguage(s.Code))
        return false;
    const QString code = QString::fromLatin1(s.Code);
    TGalleryRunner runner(folder);
    const auto picture = [&code](const char* name) { return QString::fromLatin1(name) + "_" + code; };

    runner.Plan({{picture("message_rtf"), {}}});
    ShowMessageDialog(nullptr, text(s.MessageHeading), text(s.MessageRtf), {text(s.DeviceName), text(s.BackupFolder)});

    runner.Plan({{picture("message_checkbox"), [](QDialog& d) { tick(d, "cxCheckBox", true); }}});
    bool checked = false;
    ShowMessageDialogWithCheckbox(nullptr, text(s.NoticeHeading), text(s.NoticeText), {3}, text(s.NoticeCheckbox),
                                  checked);

    runner.Plan({{picture("yesno_default"), {}}});
    ShowYesNoQuestion(text(s.PluginHeading), text(s.PluginText),
                      {QStringLiteral("RoutePlanner.so"), QStringLiteral("libqtcore.so.5: cannot open shared object")},
                      QString(), QString());

    runner.Plan({{picture("yesno_captions"), {}}});
    ShowYesNoQuestion(text(s.DeleteHeading), text(s.DeleteText), {QStringLiteral("Alpen Topo 2024")}, text(s.DeleteYes),
                      text(s.DeleteNo));

    runner.Plan({{picture("yesno_checkbox"), {}}});
    checked = true;
    ShowYesNoQuestionWithCheckbox(text(s.DeleteHeading), text(s.DeleteText), {QStringLiteral("Alpen Topo 2024")},
                                  text(s.DeleteYes), text(s.DeleteNo), text(s.RememberCheckbox), checked);

    runner.Plan({{picture("triple"), {}}});
    ShowTripleButtonQuestion(text(s.ExistsHeading), text(s.ExistsText),
                             {QStringLiteral("/home/anna/GPX/Tour am See.gpx")}, text(s.ExistsOverwrite),
                             text(s.ExistsSaveAs), text(s.ExistsCancel));

    const auto consent = [&](bool ticked) {
        bool accepted = ticked;
        ShowLinkedConsentQuestion(text(s.ConsentHeading), text(s.ConsentText),
                                  {QStringLiteral("2024.10"), QStringLiteral("3.4 GB")}, text(s.ConsentDownload),
                                  text(s.ConsentCancel), text(s.ConsentCheckbox), accepted, text(s.ConsentLink),
                                  QCoreApplication::applicationDirPath() + "/privacy.html");
    };
    runner.Plan({{picture("consent_unticked"), {}}});
    consent(false);
    runner.Plan({{picture("consent_ticked"), {}}});
    consent(true);
    // Enter while the box is unticked: the consent stays open and a message asks to accept first.
    runner.Plan({{QString(), [](QDialog& d) { pressKey(d, Qt::Key_Return); }}, {picture("consent_reminder"), {}}});
    consent(false);

    const bool workDialogs = RenderWorkDialogs(code, planOn(runner));
    return runner.Ok() && workDialogs;
}

} // namespace

// The modes that render a whole set of pictures of their own.
struct TGalleryMode {
    const char* Option;
    bool (*Render)(const QString& Folder);
};
const TGalleryMode OwnModes[] = {
    {"--sidebar", RenderSidebarGallery}, {"--settings", RenderSettingsGallery},
    {"--charts", RenderChartGallery},    {"--gpx", RenderGpxGallery},
    {"--actions", RenderActionsGallery}, {"--mainwindow", RenderMainWindowGallery},
    {"--backup", RenderBackupGallery},   {"--grids", RenderGridGallery},
};

int main(int argc, char** argv) {
    const QLatin1String option(argc == 3 ? argv[1] : "");
    const bool plugins = option == QLatin1String("--plugins");
    const bool lifecycle = option == QLatin1String("--lifecycle");
    const TGalleryMode* own = nullptr;
    for (const TGalleryMode& mode : OwnModes)
        if (option == QLatin1String(mode.Option))
            own = &mode;
    if (argc != 3 || (option != QLatin1String("--dialogs") && !plugins && !lifecycle && !own)) {
        QStringList options{"--dialogs", "--plugins", "--lifecycle"};
        for (const TGalleryMode& mode : OwnModes)
            options << QLatin1String(mode.Option);
        std::fprintf(stderr, "usage: %s %s OUTDIR\n", argv[0], qPrintable(options.join(QLatin1Char('|'))));
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }
    if (own)
        return own->Render(folder) ? 0 : 1;
    bool ok = true;
    for (const TGallerySamples& samples : GallerySamples)
        ok = (plugins     ? renderPlugins(samples, folder)
              : lifecycle ? renderLifecycle(samples, folder)
                          : renderLanguage(samples, folder)) &&
             ok;
    delete TLanguage::Instance();
    return ok ? 0 : 1;
}
