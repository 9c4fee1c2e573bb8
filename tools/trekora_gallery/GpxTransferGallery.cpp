// The GPX manager's transfer windows in the gallery, taken from real transfers of the frame over
// the gallery's folder device: each progress window as it waits for Close, and the questions and
// messages of the transfers as they are shown.
#include "GalleryPicture.h"
#include "GpxGallery.h"
#include "foundation/UParameter.h"
#include "foundation/widgets/UModalRunner.h"
#include "gpx/frame/UTransferWindow.h"
#include "gpx/frame/frmGpxManager.h"
#include "platform/UKeepAwake.h"
#include "platform/UUiBridge.h"
#include "tools/gpx/UFolderGpxDevice.h"
#include "ui/dialogs/FProgress.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <map>

namespace {

// A keep-awake bus that answers nothing: the gallery never reaches the session's.
class TSilentBus : public IInhibitBus {
public:
    // Answers -1 and an empty optional, so callers get back no descriptor or cookie. Releasing a
    // cookie does nothing.
    int inhibitSleep(const QString&, const QString&) override { return -1; }
    std::optional<quint32> inhibitScreenSaver(const QString&, const QString&) override { return std::nullopt; }
    void uninhibitScreenSaver(quint32) override {}
};

// Every dialog shown during a transfer: its picture is saved when a name is planned for its
// objectName, then the planned button is clicked (none: the dialog is closed with Cancel).
class TTransferPictures {
public:
    // One planned reaction to a dialog. Steps for the same objectName are used up in the order
    // they were planned.
    struct TStep {
        QString Picture; // empty: no picture
        QString Button;  // empty: closed with Cancel
        std::function<void(QDialog&)> Prepare;
    };
    // Installs both hooks for this object's lifetime. Each lambda captures this, so the object
    // must outlive the transfers it watches.
    TTransferPictures() {
        FPreviousRunner = SetModalRunner([this](QDialog& Dialog) { return run(Dialog); });
        FPreviousHook = SetProgressCloseHook([this](TFormProgress& Window) {
            // The layout follows the outcome's texts as the event loop would before painting.
            QCoreApplication::processEvents();
            // FWindowPicture is cleared after each use, so only the first progress window after a
            // PlanWindow call is saved. Later windows are closed without a picture.
            if (!FWindowPicture.isEmpty())
                Ok = SaveWindowPicture(Window, FWindowPicture) && Ok;
            FWindowPicture.clear();
            // Clicking Close ends the progress window's wait, which lets the blocking transfer
            // call return.
            Window.btnClose->click();
        });
    }
    // Restores both previous hooks. Each scope below therefore starts from the runner and hook
    // that were in place before it.
    ~TTransferPictures() {
        SetModalRunner(std::move(FPreviousRunner));
        SetProgressCloseHook(std::move(FPreviousHook));
    }
    // Appends rather than replaces, so two Plan calls with the same name handle the first and
    // second dialog of that name, in order.
    void Plan(const QString& ObjectName, TStep Step) { FSteps[ObjectName].push_back(std::move(Step)); }
    // The next progress window's picture.
    void PlanWindow(const QString& Picture) { FWindowPicture = Picture; }
    // Starts true and stays true until a save fails. Every planned dialog picture and every window
    // picture is ANDed in.
    bool Ok = true;

private:
    // Dialogs with no plan, or whose plans are used up, are closed at once with result 2 and no
    // picture.
    int run(QDialog& Dialog) {
        Dialog.setWindowModality(Qt::NonModal);
        Dialog.show();
        QCoreApplication::processEvents();
        auto found = FSteps.find(Dialog.objectName());
        if (found == FSteps.end() || found->second.empty()) {
            Dialog.done(2);
            return Dialog.result();
        }
        // The step is copied before erase, because erase invalidates any reference into the
        // vector.
        const TStep step = found->second.front();
        found->second.erase(found->second.begin());
        if (step.Prepare)
            step.Prepare(Dialog);
        QCoreApplication::processEvents();
        if (!step.Picture.isEmpty())
            Ok = SaveWindowPicture(Dialog, step.Picture) && Ok;
        // With no button name, or a name not found among the dialog's children, nothing is clicked
        // and the dialog is closed with code 2 below.
        auto* button = step.Button.isEmpty() ? nullptr : Dialog.findChild<QAbstractButton*>(step.Button);
        if (button)
            button->click();
        // A button that already closed the dialog keeps the result it set. Only a dialog that is
        // still visible is forced to 2.
        if (Dialog.isVisible())
            Dialog.done(2);
        return Dialog.result();
    }

    std::map<QString, std::vector<TStep>> FSteps;
    QString FWindowPicture;
    TModalRunner FPreviousRunner;
    TProgressCloseHook FPreviousHook;
};

// Creates the parent folders first. Returns false when the file cannot be opened or the write is
// short.
bool write(const QString& Path, const QByteArray& Bytes) {
    QDir().mkpath(QFileInfo(Path).path());
    QFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
}

// A minimal GPX 1.1 document with one two-point track, whose metadata and track are both named
// Name. It is used with two different names, so the import meets an existing file name with other
// content.
QByteArray walk(const QByteArray& Name) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\"><metadata><name>" + Name +
           "</name></metadata><trk><name>" + Name +
           "</name><trkseg><trkpt lat=\"47.1\" lon=\"11.1\"/><trkpt lat=\"47.2\" lon=\"11.2\"/></trkseg></trk></gpx>";
}

// Geocaches whose pictures lie on a server that does not answer: every picture is missing.
QByteArray cachesWithPictures() {
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" xmlns:groundspeak=\"g\">"
                     "<metadata><name>Mill valley</name></metadata>";
    // Two caches, each referring to the same two pictures on that host and port.
    for (const char* cache : {"GC1A2B3 Old Mill", "GC4D5E6 Stone bridge"})
        gpx += QByteArray("<wpt lat=\"47.2\" lon=\"11.2\"><name>") + cache +
               "</name><sym>Geocache</sym><groundspeak:cache><groundspeak:name>" + cache +
               "</groundspeak:name><groundspeak:long_description>&lt;img src=\"http://127.0.0.1:9/mill.jpg\"&gt;"
               "&lt;img src=\"http://127.0.0.1:9/bridge.jpg\"&gt;</groundspeak:long_description>"
               "</groundspeak:cache></wpt>";
    return gpx + "</gpx>";
}

// Matches rows by the last path segment only, and only rows at Location. Names that are not found
// are skipped, so the selection can end up empty.
void selectFiles(TFrameGpxManager& Frame, const QStringList& Names, TAvailableOn Location) {
    Frame.VTGpxFiles->clearSelection();
    for (const auto& row : Frame.Model().FileRows())
        if (row->File->Location() == Location && Names.contains(row->File->FilePath().section(u'/', -1)))
            Frame.VTGpxFiles->selectionModel()->select(Frame.IndexOf(row.get()),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Collects files in the model's row order. The rows own these objects; the vector only holds
// pointers to them.
std::vector<TGpxFile*> filesAt(TFrameGpxManager& Frame, TAvailableOn Location) {
    std::vector<TGpxFile*> files;
    for (const auto& row : Frame.Model().FileRows())
        if (row->File->Location() == Location)
            files.push_back(row->File);
    return files;
}

} // namespace

bool RenderGpxTransferPictures(TFrameGpxManager& Frame, TFolderGpxDevice& Device, const QString& PCFolder,
                               const std::function<QString(const char*)>& Name) {
    // Every keep-awake bus the frame creates from here on is a TSilentBus.
    Frame.SetInhibitBusFactory([] { return std::make_unique<TSilentBus>(); });
    // The work folder lies beside the flash folder, outside the PC folder, and is used only as the
    // import source.
    const QString work = QFileInfo(Device.Flash).path() + "/transfer/";
    bool ok = write(PCFolder + "Mill valley pictures.gpx", cachesWithPictures()) &&
              write(PCFolder + "Evening walk.gpx", walk("Evening walk")) &&
              write(work + "Evening walk.gpx", walk("Evening walk, new")) && write(work + "Broken.gpx", "<gpx><trk>");
    Frame.Initialize();
    // Waits up to 30 seconds for the first listing to end. A timeout only clears ok; the remaining
    // steps still run.
    ok = UiBridge::waitFor([&Frame] { return !Frame.Listing(); }, std::chrono::seconds(30)) && ok;
    // Ticks the install-images box in the install dialog, so the transfers below also fetch the
    // geocache pictures.
    const auto wantPictures = [](QDialog& Dialog) {
        if (auto* box = Dialog.findChild<QCheckBox*>(QStringLiteral("CheckBoxInstallGeocacheImages")))
            box->setChecked(true);
    };

    {
        // Not all pictures could be had: success with the geocaches listed.
        TTransferPictures pictures;
        // No picture is planned for the install dialog itself; its Save button starts the
        // transfer.
        pictures.Plan("FormInstallGeocacheImages", {{}, "ButtonSave", wantPictures});
        pictures.PlanWindow(Name("progress_pictures_missing"));
        selectFiles(Frame, {"Mill valley pictures.gpx"}, aoPC);
        IFileOperation* files = Device.TransferMedia().DeviceFiles;
        (void)Frame.Install(aoPNDFlash, files, Device.Flash, int64_t(1) << 30, nullptr);
        ok = pictures.Ok && ok;
    }
    {
        // No room for the files and their pictures: the question, the preview, then 112.
        TTransferPictures pictures;
        pictures.Plan("FormInstallGeocacheImages", {{}, "ButtonSave", wantPictures});
        pictures.Plan("FormCallBack", {Name("question_not_enough_memory"), "btnYes", {}});
        pictures.Plan("FormMemoryPreview", {Name("preview_not_enough_memory"), {}, {}});
        pictures.PlanWindow(Name("progress_install_112"));
        selectFiles(Frame, {"Mill valley pictures.gpx"}, aoPC);
        (void)Frame.Install(aoPCStorageCard, Device.TransferMedia().CardFiles, Device.Card, 100, nullptr);
        ok = pictures.Ok && ok;
    }
    {
        // Cancelled while the pictures are fetched: 1223.
        TTransferPictures pictures;
        pictures.Plan("FormInstallGeocacheImages", {{}, "ButtonSave", wantPictures});
        pictures.Plan("FormCallBack", {{}, "btnYes", {}});
        pictures.PlanWindow(Name("progress_install_1223"));
        selectFiles(Frame, {"Mill valley pictures.gpx"}, aoPC);
        // Cancel is pressed once the window shows.
        QTimer cancel;
        cancel.setInterval(0);
        QObject::connect(&cancel, &QTimer::timeout, &Frame, [&Frame, &cancel] {
            auto* window = Frame.findChild<TFormProgress*>();
            if (!window || !window->isVisible() || !window->btnCancel->isEnabled())
                return;
            cancel.stop();
            window->btnCancel->click();
        });
        cancel.start();
        (void)Frame.Install(aoPNDFlash, Device.TransferMedia().DeviceFiles, Device.Flash, int64_t(1) << 30, nullptr);
        // Stopped again in case no window ever qualified, so the timer does not keep firing after
        // this scope.
        cancel.stop();
        ok = pictures.Ok && ok;
    }
    {
        // A plain copy onto the card, and a move of the flash's files to the card and back.
        TTransferPictures pictures;
        // Each PlanWindow call names the progress window of the transfer that follows it, because
        // the close hook clears the name after one picture.
        pictures.PlanWindow(Name("progress_install_card"));
        selectFiles(Frame, {"Evening walk.gpx"}, aoPC);
        (void)Frame.Install(aoPCStorageCard, Device.TransferMedia().CardFiles, Device.Card, int64_t(1) << 30, nullptr);
        pictures.PlanWindow(Name("progress_move_to_card"));
        std::vector<TGpxFile*> flash = filesAt(Frame, aoPNDFlash);
        (void)Frame.MoveGpxFiles(nullptr, &flash);
        pictures.PlanWindow(Name("progress_move_to_flash"));
        std::vector<TGpxFile*> toDevice = filesAt(Frame, aoPCStorageCard);
        // At most one card file is moved back to the flash: the first one in row order.
        toDevice.resize(std::min<size_t>(toDevice.size(), 1));
        (void)Frame.MoveGpxFiles(&toDevice, nullptr);
        ok = pictures.Ok && ok;
    }
    {
        // Import: a name taken, then a broken file over it.
        TTransferPictures pictures;
        // Two plans under the same dialog name: the first import's question is saved as a picture,
        // and the second is only answered Yes.
        pictures.Plan("FormCallbackTripleButton", {Name("question_already_exists"), "btnYes", {}});
        pictures.Plan("FormCallbackTripleButton", {{}, "btnYes", {}});
        pictures.Plan("MessageForm", {Name("import_error"), "cxButtonOK", {}});
        Frame.ImportFiles({work + "Evening walk.gpx"});
        // Puts the broken content under the PC file's name, so the second import meets a name that
        // is already taken and then reads a broken file.
        QFile::copy(work + "Broken.gpx", work + "Mill valley pictures.gpx");
        Frame.ImportFiles({work + "Mill valley pictures.gpx"});
        ok = pictures.Ok && ok;
    }
    {
        // The backup's hint (its setting stays as it was).
        TFCParameter& settings = TFCParameter::Instance();
        // The setting is saved here and restored below, so rendering the hint leaves the stored
        // value as it was.
        const bool shown = settings.ShowGPXBackupDirHint();
        settings.SetShowGPXBackupDirHint(true);
        TTransferPictures pictures;
        pictures.Plan("MessageForm", {Name("backup_hint"), "cxButtonOK", {}});
        // Up to two triple-button questions raised during the backup are answered Yes without
        // pictures.
        pictures.Plan("FormCallbackTripleButton", {{}, "btnYes", {}});
        pictures.Plan("FormCallbackTripleButton", {{}, "btnYes", {}});
        const std::vector<TGpxFile*> card = filesAt(Frame, aoPCStorageCard);
        QStringList names;
        for (const TGpxFile* file : card)
            names << file->FilePath().section(u'/', -1);
        // Selects every card file by name before the backup runs on the selection.
        selectFiles(Frame, names, aoPCStorageCard);
        Frame.acBackupFromDeviceExecute();
        settings.SetShowGPXBackupDirHint(shown);
        ok = pictures.Ok && ok;
    }
    if (!ok)
        std::fprintf(stderr, "the transfer pictures were not all made\n");
    return ok;
}
