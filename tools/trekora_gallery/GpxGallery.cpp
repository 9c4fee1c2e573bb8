/*
 * Renders pictures of the GPX manager's dialogs in four languages by replacing the modal loop with
 * a runner that shows each dialog non-modally, optionally changes its controls, saves its picture
 * and closes it. RenderGpxGallery writes sample GPX files into a temporary folder and loads two of
 * them as TGpxFile objects. For each language code it replaces the language singleton, builds a
 * gallery main window and opens the edit, change-filename and install-images dialogs over that
 * window's client area. Each show call installs a TPictureRunner for one RunModal and restores the
 * previous runner when it returns.
 */
#include "GpxGallery.h"
#include "GalleryMainWindow.h"
#include "GalleryPicture.h"
#include "foundation/ULanguage.h"
#include "foundation/widgets/UModalRunner.h"
#include "gpx/frame/FChangeFilename.h"
#include "gpx/frame/FEditGpx.h"
#include "gpx/frame/FInstallGeocacheImages.h"
#include "gpx/model/UGpxFile.h"
#include "ui/navbar/UCustomNavBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Shows a dialog through the modal seam, lets Prepare put it into its state and saves its picture.
class TPictureRunner {
public:
    // Installs this object's Run as the modal runner and keeps the runner it replaced. The lambda
    // captures this, so the object must outlive every RunModal issued while it is installed.
    explicit TPictureRunner(QString Path, std::function<void(QDialog&)> Prepare = {})
        : FPath(std::move(Path)), FPrepare(std::move(Prepare)) {
        FPrevious = SetModalRunner([this](QDialog& dialog) { return Run(dialog); });
    }
    // Puts the replaced runner back, so runners nest like a stack when instances are created one
    // inside another.
    ~TPictureRunner() { SetModalRunner(std::move(FPrevious)); }
    // Set by Run to whether the picture was saved. It stays false if no dialog went through
    // RunModal while this runner was installed.
    bool Ok = false;

private:
    // Stands in for the modal loop. The dialog is shown non-modally so the call returns at once.
    // Events are processed before and after Prepare so the layout and any text changes are applied
    // before the picture is taken.
    int Run(QDialog& dialog) {
        dialog.setWindowModality(Qt::NonModal);
        dialog.show();
        QCoreApplication::processEvents();
        if (FPrepare)
            FPrepare(dialog);
        QCoreApplication::processEvents();
        Ok = SaveWindowPicture(dialog, FPath);
        // Closes the dialog with result code 2, which the caller gets back as RunModal's result.
        // None of the dialog's accept or reject paths run.
        dialog.done(2);
        return dialog.result();
    }

    QString FPath;
    std::function<void(QDialog&)> FPrepare;
    TModalRunner FPrevious;
};

// The runner lives only for this call, so the previous modal runner is back in place once the
// picture has been taken.
bool show(QDialog& Dialog, const QString& Path, std::function<void(QDialog&)> Prepare = {}) {
    TPictureRunner runner(Path, std::move(Prepare));
    RunModal(Dialog);
    return runner.Ok;
}

// Builds a GPX document with one geocache waypoint per entry of Pictures, whose long description
// holds that many escaped img tags. For {5, 2, 8} that gives three caches with 5, 2 and 8 image
// references, 15 in total.
QByteArray cacheGpx(std::initializer_list<int> Pictures) {
    QByteArray gpx = "<gpx xmlns:groundspeak=\"g\">";
    for (const int images : Pictures) {
        QByteArray html;
        for (int i = 0; i < images; ++i)
            html += QStringLiteral("&lt;img src=\"http://x.org/%1.jpg\"&gt;").arg(i).toUtf8();
        gpx += "<wpt lat=\"1\" lon=\"2\"><sym>Geocache</sym><groundspeak:cache><groundspeak:long_description>" + html +
               "</groundspeak:long_description></groundspeak:cache></wpt>";
    }
    return gpx + "</gpx>";
}

// Does nothing when the dialog has no line edit with that object name.
void typeName(QDialog& Dialog, const QString& Name) {
    if (auto* edit = Dialog.findChild<QLineEdit*>(QStringLiteral("EditFilename")))
        edit->setText(Name);
}

} // namespace

bool RenderGpxGallery(const QString& Folder) {
    QTemporaryDir work;
    const auto write = [&work](const QString& name, const QByteArray& bytes) {
        QFile file(work.filePath(name));
        // Returns the written file's path, or an empty string when opening fails or fewer bytes
        // are written. An empty path makes the LoadFromGpxFile calls below fail as well.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
    };
    TGpxFile caches, more;
    // The third file is written only so that the change-filename dialog finds that name already
    // taken in the work folder.
    if (!caches.LoadFromGpxFile(write("caches.gpx", cacheGpx({5, 2, 8}))) ||
        !more.LoadFromGpxFile(write("more.gpx", cacheGpx({1, 4}))) || write("Alpine crossing.gpx", "x").isEmpty()) {
        std::fprintf(stderr, "cannot prepare the gallery's files\n");
        return false;
    }
    // The install-images dialogs of every language read these pointers, so caches and more must
    // stay alive until the loop ends.
    const std::vector<TGpxFile*> files{&caches, &more};

    RegisterCustomNavBarViews();
    bool ok = true;
    for (const char* code : {"de", "en", "fr", "nl"}) {
        // Deleting the instance first makes the next Instance() call build a fresh language
        // object, which is then initialised from this language's file.
        delete TLanguage::Instance();
        const QString languageFile = LanguageFileName(QCoreApplication::applicationDirPath() + "/trekora", code);
        if (!QFileInfo::exists(languageFile)) {
            std::fprintf(stderr, "missing %s\n", qPrintable(languageFile));
            // Unregistering before the early return keeps the nav bar view registration balanced.
            UnregisterCustomNavBarViews();
            return false;
        }
        TLanguage::Instance()->Init(languageFile);
        TLanguage::Instance()->SetLanguageID(QString::fromLatin1(code));
        const auto picture = [&](const char* name) {
            return Folder + "/gpx_" + QLatin1String(name) + "_" + QLatin1String(code) + ".png";
        };
        const QString edit = TLanguage::Instance()->GetStrRes("String_GpxFile_Edit_Track");
        // The manager owns its dialogs and sits in the main window: the window's skin reaches them.
        TGalleryMainWindow window;
        QWidget* owner = window.Form->GetClientArea();

        TFormEditGpx editForm(owner);
        editForm.SetTitle(edit.isEmpty() ? editForm.Title() : edit);
        editForm.SetName(QStringLiteral("Alpine crossing, day 2"));
        editForm.SetDescription(QStringLiteral("From the hut over the pass down to the lake.\nAbout 6 hours."));
        // ok is ANDed after the call, so every picture is still attempted after a failure.
        ok = show(editForm, picture("edit")) && ok;

        TFormChangeFilename existing(owner);
        existing.SetPath(work.path() + "/");
        existing.SetFilename(QStringLiteral("Alpine crossing.gpx"));
        ok = show(existing, picture("filename_exists")) && ok;

        TFormChangeFilename invalid(owner);
        invalid.SetPath(work.path() + "/");
        invalid.SetFilename(QStringLiteral("Alpine crossing.gpx"));
        // This differs from the previous dialog only in its Prepare step. After the dialog is
        // shown, a name containing a colon is typed into the filename field before the picture is
        // taken.
        ok = show(invalid, picture("filename_invalid"),
                  [](QDialog& d) { typeName(d, QStringLiteral("Alpine: day 2")); }) &&
             ok;

        TFormInstallGeocacheImages limited(owner);
        limited.SetGpxFiles(&files);
        ok = show(limited, picture("images_limited")) && ok;

        TFormInstallGeocacheImages all(owner);
        all.SetGpxFiles(&files);
        // click toggles the radio button and emits its signals as a user's click would, so the
        // dialog reacts before the picture is taken.
        all.RadioButtonAllImages->click();
        ok = show(all, picture("images_all")) && ok;

        TFormInstallGeocacheImages none(owner);
        none.SetGpxFiles(&files);
        // Clicking toggles the install checkbox away from its initial state, and the dialog's
        // handlers run.
        none.CheckBoxInstallGeocacheImages->click();
        ok = show(none, picture("images_none")) && ok;

        // The frame pictures use the language that was just set up, so they are rendered inside
        // this iteration.
        ok = RenderGpxFrameGallery(Folder, QString::fromLatin1(code)) && ok;
    }
    UnregisterCustomNavBarViews();
    delete TLanguage::Instance();
    return ok;
}
