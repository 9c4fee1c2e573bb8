/*
 * Runs the GPX file panel. TGpxManager lists the files of the device's flash and card, and a tree
 * model with TGpxRowDelegate shows them. Expansion and selection are kept across relistings, and
 * the frame drives edit, move, backup and show-folder actions. The selection is cached in
 * FSelection and dropped whenever rows change. THold objects sit in FHolds while a command or
 * transfer works on listed files; a relist asked for meanwhile waits until the last hold goes. A
 * loading row is taken out of the selection so that its bar shows.
 */
#include "gpx/frame/frmGpxManager.h"
#include "device/base/UInstallation.h"
#include "device/install/UControllers.h"
#include "foundation/UInternetInterface.h"
#include "foundation/ULanguage.h"
#include "foundation/USystemRoutines.h"
#include "foundation/widgets/UTranslateComponent.h"
#include "gpx/frame/FEditGpx.h"
#include "gpx/frame/UGpxTreeDelegate.h"
#include "gpx/manager/UGpxDeviceAccess.h"
#include "platform/UShowInFolder.h"
#include "ui/dialogs/FMessageForm.h"

#include <QAction>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
// Returns the part after the last '/'; a path without '/' comes back whole.
QString fileNameOf(const TGpxFile& File) {
    return File.FilePath().section(u'/', -1);
}
} // namespace

TFrameGpxManager::TFrameGpxManager(const IGpxDeviceAccess& Device, TFCParameter& Settings,
                                   const TInternetServices& Internet, IMessageSubject* StateSubject, QWidget* Parent)
    : QWidget(Parent), FDevice(Device),
      FGpxManager(std::make_unique<TGpxManager>(Device, TLanguage::Instance(), Internet)), FSettings(Settings),
      FLinkOpener(Internet.URLOpener), FStateSubject(StateSubject) {
    setObjectName(QStringLiteral("FrameGpxManager"));
    FModel = new TGpxFileTreeModel(this);
    // When the manager lets go of a file, FileReleasing ends a detail load reading it and nulls
    // the file in every hold.
    FGpxManager->SetOnFileReleasing([this](const TGpxFile* File) { FileReleasing(File); });
    CreateComponents();
    std::vector<QIcon> icons;
    for (const char* name : {"gpx_location_flash.png", "gpx_location_pc.png", "gpx_location_sdcard.png"})
        icons.emplace_back(GetGraphicsDirectory() + QLatin1String(name));
    FModel->SetLocationIcons(icons);

    TranslateComponent(this);
    OpenDialogTitle = LanguageText("String_Dialog_Import_GpxFile");
    SplitterTop->handle(1)->setToolTip(LanguageText("String_Hide_GPX_Sidebar_Top_Hint"));
    SplitterBottom->handle(1)->setToolTip(LanguageText("String_Hide_GPX_Sidebar_Bottom_Hint"));
    // The panel's resizes recentre the progress panel, and a press in the viewport ends a row's
    // time away for its bar (see eventFilter).
    PanelGpxFiles->installEventFilter(this);
    VTGpxFiles->viewport()->installEventFilter(this);

    connect(VTGpxFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
    // Rows that come, go or move change what the selection holds or its order, sometimes without
    // a selection change being reported (a reset, a sort).
    for (const auto signal : {&QAbstractItemModel::rowsAboutToBeRemoved, &QAbstractItemModel::rowsRemoved,
                              &QAbstractItemModel::rowsInserted})
        connect(FModel, signal, this, [this] { ForgetSelection(); });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] { ForgetSelection(); });
    // The row away for its bar may be among the rows that go.
    connect(FModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { FRowAwayForBar = nullptr; });
    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { FRowAwayForBar = nullptr; });
    connect(FModel, &QAbstractItemModel::layoutChanged, this, [this] { ForgetSelection(); });
    connect(VTGpxFiles, &QTreeView::expanded, this, [this](const QModelIndex& Index) {
        if (!FRestoringView)
            Expanding(FModel->RowOf(Index));
    });
    connect(VTGpxFiles->header(), &QHeaderView::sectionClicked, this, [this](int Column) { HeaderClick(Column); });
    connect(VTGpxFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& Position) {
        UpdateActions();
        PopupMenuTreeView->popup(VTGpxFiles->viewport()->mapToGlobal(Position));
    });

    UpdateLanguage();
    UpdateActions();
    // Attaching as an observer makes device arrival and removal events reach UpdateObserver, which
    // relists.
    if (FStateSubject)
        FStateSubject->AttachObserver(this);
}

TFrameGpxManager::~TFrameGpxManager() {
    // FHolds is emptied first, so the transfer hold reset below does not run LastHoldGone on a
    // frame being destroyed.
    FHolds.clear();
    FTransferHold.reset();
    if (FStateSubject)
        FStateSubject->DetachObserver(this);
    // The detail load stops before the model and the manager go, because it may be reading one of
    // the manager's files.
    KillLoadTrackDetailThread();
    // The rows point into the manager's list.
    FModel->Clear();
    FProgressController.reset();
    FGpxManager.reset();
}

void TFrameGpxManager::EnableMessages(bool Enabled) {
    // Passing false changes nothing here; only attaching is done.
    if (Enabled && FStateSubject)
        FStateSubject->AttachObserver(this);
}

void TFrameGpxManager::Initialize() {
    if (Held()) {
        // A command works on the listed files and rows; relisting would free them under it.
        FInitializePending = true;
        return;
    }
    // The detail load may be reading a file of the listing about to go, and the charts may show
    // its points: both end first.
    KillLoadTrackDetailThread();
    // A relist started while one runs keeps what the user had before the first.
    if (!FListing)
        FKeptView = KeepView();
    ResetDetails();
    FFocusedRow = nullptr;
    // The tree stays hidden behind the progress panel until the manager's callback reaches
    // FilesLoaded.
    VTGpxFiles->hide();
    FModel->Clear();
    LabelNoInternet->hide();

    FListing = true;
    LabelProgress->setText(LanguageText("String_GpxFiles_Search_Files_Text"));
    PanelProgress->show();
    PanelProgress->raise();
    CenterProgressPanel();

    // The callback is set again before each LoadFiles, so the end of this load reaches
    // FilesLoaded.
    FGpxManager->SetOnFilesLoaded([this](TWorkerThread*) { FilesLoaded(); });
    // Without a device the flash path is empty; the card root is passed as the device reports it.
    const QString flash = FDevice.HasDevice() ? FDevice.InternalFlashPath() : QString();
    FGpxManager->LoadFiles(flash, FDevice.CurrentCardRoot());

    // From now on, UpdateLanguage keeps the detail texts across a change of language.
    FInitialized = true;
    UpdateLanguage();
    UpdateActions();
    StateChanged();
}

void TFrameGpxManager::FilesLoaded() {
    FListing = false;
    PanelProgress->hide();
    VTGpxFiles->show();
    FFocusedRow = nullptr;
    FModel->Rebuild(FGpxManager->GPXFiles());
    // Resetting to -1 makes the click below count as a new column, so a fresh listing always
    // starts sorted by column 0 in ascending order instead of flipping the previous order.
    FSortColumn = -1;
    HeaderClick(0);
    // The listing has read the device's GPX configuration; its speeds go with it.
    LoadSpeedProfiles();
    FilterGPXFiles(FCurrentFilterExpression);
    // The exchange empties FKeptView, so the next listing takes a fresh view in Initialize.
    if (const std::optional<TKeptView> kept = std::exchange(FKeptView, std::nullopt))
        RestoreView(*kept);
    UpdateActions();
    StateChanged();
}

TFrameGpxManager::TKeptView TFrameGpxManager::KeepView() const {
    TKeptView view;
    // Expansion is kept by file path, because the relisting rebuilds every row object.
    for (const auto& row : FModel->FileRows())
        if (VTGpxFiles->isExpanded(FModel->IndexOf(row.get())))
            view.Expanded << row->File->FilePath();
    std::vector<TGpxTreeRow*> selected = Selection().Rows();
    // Out of the selection only while its bar shows.
    if (FRowAwayForBar && std::find(selected.begin(), selected.end(), FRowAwayForBar) == selected.end())
        selected.push_back(FRowAwayForBar);
    for (const TGpxTreeRow* row : selected) {
        // Each entry is the file's path plus, for a child row, its Position under the file, and -1
        // for the file row itself. For example, a track at position 1 of a.gpx becomes (a.gpx
        // path, 1).
        const TGpxTreeRow* file = row->Parent ? row->Parent : row;
        view.Selected.emplace_back(file->File->FilePath(), row->Parent ? row->Position : -1);
    }
    return view;
}

void TFrameGpxManager::RestoreView(const TKeptView& View) {
    QHash<QString, TGpxTreeRow*> files;
    for (const auto& row : FModel->FileRows())
        files.insert(row->File->FilePath(), row.get());
    {
        // With FRestoringView set, the expanded handler skips Expanding, so reopening rows does
        // not start what a user's expansion starts.
        const QScopedValueRollback restoring(FRestoringView, true);
        for (const QString& path : View.Expanded)
            if (const TGpxTreeRow* row = files.value(path))
                VTGpxFiles->expand(FModel->IndexOf(row));
    }
    QItemSelection selection;
    for (const auto& [path, child] : View.Selected) {
        const TGpxTreeRow* row = files.value(path);
        // The file may have changed meanwhile: a child row counts only where one still is.
        if (row && child >= 0)
            row = child < static_cast<int>(row->Children.size()) ? row->Children[static_cast<size_t>(child)].get()
                                                                 : nullptr;
        if (row)
            selection.select(FModel->IndexOf(row, 0), FModel->IndexOf(row, TGpxFileTreeModel::ColumnCount - 1));
    }
    if (!selection.isEmpty())
        VTGpxFiles->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TFrameGpxManager::UpdateLanguage() {
    // The details shown stay: only the captions change.
    QLabel* const details[] = {LabelTrackDetails,    LabelLengthValue, LabelDurationBicycle, LabelDurationPedestrian,
                               LabelTimeNeededValue, LabelAscentValue, LabelDescentValue};
    QStringList shown;
    for (const QLabel* label : details)
        shown << label->text();
    const QString description = MemoDescription->toPlainText();
    TranslateComponent(this);
    // Before the first listing the labels keep their translated texts; afterwards they keep the
    // values shown.
    if (FInitialized) {
        for (size_t i = 0; i < std::size(details); ++i)
            details[i]->setText(shown[static_cast<int>(i)]);
        MemoDescription->setPlainText(description);
    }
    FModel->SetHeaders({LanguageText("String_GpxFiles_Header_Name"), LanguageText("String_GpxFiles_Header_Date"),
                        LanguageText("String_GpxFiles_Header_Size"), LanguageText("String_GpxFiles_Header_Location")});
    // The search text is retranslated only while a listing shows it.
    if (FListing)
        LabelProgress->setText(LanguageText("String_GpxFiles_Search_Files_Text"));
}

void TFrameGpxManager::FilterGPXFiles(const QString& FilterExpression) {
    FCurrentFilterExpression = FilterExpression;
    const QString expression = FilterExpression.toLower();
    const auto& rows = FModel->FileRows();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const TGpxTreeRow& row = *rows[static_cast<size_t>(i)];
        // The match is a case-insensitive substring of the file name only, and an empty expression
        // shows every file. For example, "tour" keeps "MyTour.gpx". Child rows are always
        // unhidden, so a file that is shown shows all its children.
        const bool hidden = !expression.isEmpty() && !fileNameOf(*row.File).toLower().contains(expression);
        VTGpxFiles->setRowHidden(i, QModelIndex(), hidden);
        for (int c = 0; c < static_cast<int>(row.Children.size()); ++c)
            VTGpxFiles->setRowHidden(c, FModel->IndexOf(&row), false);
    }
    ResetDetails();
    // Scrolling to the first visible file keeps a filter that hides the top rows from leaving an
    // empty view.
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        if (!VTGpxFiles->isRowHidden(i, QModelIndex())) {
            VTGpxFiles->scrollTo(FModel->index(i, 0));
            break;
        }
    VTGpxFiles->viewport()->update();
}

QModelIndex TFrameGpxManager::IndexOf(const TGpxTreeRow* Row) const {
    return FModel->IndexOf(Row);
}

const TGpxSelection& TFrameGpxManager::Selection() const {
    // The selection is built from the selection model on first use after ForgetSelection and
    // reused until the next change.
    if (!FSelection)
        FSelection.emplace(FModel->RowsSelectedIn(VTGpxFiles->selectionModel()->selection()));
    return *FSelection;
}

void TFrameGpxManager::GetSelectedFiles(std::vector<TGpxFile*>* GpxFiles) const {
    if (!GpxFiles)
        return;
    const std::vector<TGpxFile*> files = Selection().Files();
    // The files are appended, so whatever GpxFiles already holds stays; a null pointer is ignored.
    GpxFiles->insert(GpxFiles->end(), files.begin(), files.end());
}

bool TFrameGpxManager::TargetExists(TAvailableOn Target) const {
    return Selection().FileAtBeforeOtherRows(Target);
}

bool TFrameGpxManager::AllSelectedFilesAt(std::initializer_list<TAvailableOn> Locations) const {
    return Selection().AllFilesAt(TEnumSet<TAvailableOn>(Locations));
}

bool TFrameGpxManager::InstallationIsAvailable(TAvailableOn OnTarget) {
    // Installing goes only to the device's flash or card, and only when every selected file is on
    // the PC.
    return (OnTarget == aoPNDFlash || OnTarget == aoPCStorageCard) && AllSelectedFilesAt({aoPC});
}

bool TFrameGpxManager::UnInstallationIsPossible(TAvailableOn FromTarget) {
    return AllSelectedFilesAt({FromTarget});
}

int64_t TFrameGpxManager::GetRequiredInstallationSpace(TAvailableOn, IFileOperation* FileOperation,
                                                       const QString& BasePath) {
    std::vector<TGpxFile*> files;
    GetSelectedFiles(&files);
    return GetRequiredSpaceOf(files, FileOperation, BasePath);
}

int64_t TFrameGpxManager::GetRequiredSpaceOf(const std::vector<TGpxFile*>& Files, IFileOperation* FileOperation,
                                             const QString& BasePath) const {
    const QString folder = FGpxManager->GetDeviceImportFolder(BasePath);
    int64_t total = 0;
    for (const TGpxFile* file : Files) {
        if (!file)
            continue;
        // Each file counts twice its size. Worked example: a 1000-byte file whose 400-byte
        // namesake already sits in the import folder adds 2000 - 400 = 1600.
        total += std::llround(static_cast<double>(file->Size()) * 2.0);
        // Without a file operation or an import folder, nothing is taken off for files that would
        // be replaced.
        if (!FileOperation || folder.isEmpty())
            continue;
        // A file of that name is replaced, so its bytes come free.
        const QString existing = folder + u'/' + fileNameOf(*file);
        if (FileOperation->FileExists(existing))
            total -= FileOperation->GetFileSize(existing);
    }
    return total;
}

TFrameGpxManager::THold::THold(TFrameGpxManager& Frame, std::vector<TGpxFile*> Files)
    : FFrame(Frame), FFiles(std::move(Files)) {
    // The frame counts as held for as long as any THold is in FHolds.
    FFrame.FHolds.push_back(this);
}

TFrameGpxManager::THold::~THold() {
    // A frame on its way out has let go of its holds already and puts nothing off any more.
    if (std::erase(FFrame.FHolds, this) > 0 && FFrame.FHolds.empty())
        FFrame.LastHoldGone();
}

std::vector<TGpxFile*> TFrameGpxManager::THold::ListedFiles() const {
    std::vector<TGpxFile*> listed;
    // Null entries are files released while held (see FileReleasing), and they are left out here.
    std::copy_if(FFiles.begin(), FFiles.end(), std::back_inserter(listed), [](const TGpxFile* File) { return File; });
    return listed;
}

void TFrameGpxManager::FileReleasing(const TGpxFile* File) {
    // A detail load reading it ends first.
    if (FLoadDetailsThread && FLoadDetailsThread->GpxFile() == File)
        KillLoadTrackDetailThread();
    // Released files are set to null rather than erased, so the other entries of a hold keep their
    // positions.
    for (THold* hold : FHolds)
        std::replace_if(
            hold->FFiles.begin(), hold->FFiles.end(), [File](const TGpxFile* Held) { return Held == File; }, nullptr);
}

void TFrameGpxManager::LastHoldGone() {
    if (FInitializePending) {
        FInitializePending = false;
        // The relist resets the details anyway, so a put-off detail refresh is dropped along with
        // it.
        FDetailsPending = false;
        Initialize();
    }
    if (FDetailsPending) {
        FDetailsPending = false;
        RefreshFocusedDetails();
    }
    // This is emitted whenever the last hold goes, including the hold an edit takes.
    emit TransferEnded();
}

void TFrameGpxManager::SetTransferRunning(bool Value) {
    if (Value == FTransferRunning)
        return;
    FTransferRunning = Value;
    UpdateActions();
    if (Value)
        FTransferHold = std::make_unique<THold>(*this);
    else
        FTransferHold.reset();
}

// Only the first marked row gets the percent; the bool argument is not used.
void TFrameGpxManager::SetProgress(uint8_t PercentDone, bool&) {
    for (TGpxTreeRow* row : FModel->AllRows()) {
        if (!row->ProgressMark)
            continue;
        row->ProgressPercent = PercentDone;
        // Out of the selection, so that its bar shows; it goes back once the details are in.
        const QModelIndex index = FModel->IndexOf(row);
        QItemSelectionModel* selection = VTGpxFiles->selectionModel();
        if (selection->isSelected(index)) {
            {
                // With FSelectingForBar set, SelectionChanged does not clear FRowAwayForBar on
                // this deselection.
                const QScopedValueRollback own(FSelectingForBar, true);
                selection->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
            }
            FRowAwayForBar = row;
        }
        // RowChanged makes the view repaint the row with its new bar width.
        FModel->RowChanged(row);
        return;
    }
}

void TFrameGpxManager::ReturnRowAwayForBar() {
    TGpxTreeRow* row = std::exchange(FRowAwayForBar, nullptr);
    if (!row)
        return;
    // The reselection is marked as the frame's own, like the deselection in SetProgress.
    const QScopedValueRollback own(FSelectingForBar, true);
    VTGpxFiles->selectionModel()->select(FModel->IndexOf(row), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TFrameGpxManager::UpdateObserver() {
    if (!FStateSubject)
        return;
    QChar drive;
    // Only device and medium arrival or removal events relist; the drive letter is not used.
    switch (FStateSubject->GetLatestEvent(drive)) {
    case etMassStoragePNDArrived:
    case etMassStoragePNDRemoved:
    case etUSBDeviceRemoved:
    case etUSBMediumArrived:
    case etUSBMediumRemoved:
        Initialize();
        StateChanged();
        break;
    default:
        break;
    }
}

void TFrameGpxManager::RemoveSubject(ISubject* Subject) {
    // The subject is forgotten only if it is the one observed, so UpdateObserver and the
    // destructor stop using it.
    if (Subject && Subject == static_cast<ISubject*>(FStateSubject))
        FStateSubject = nullptr;
}

void TFrameGpxManager::StateChanged() {
    if (FNotifyStateChange)
        FNotifyStateChange->StateChanged(this, this);
}

void TFrameGpxManager::HeaderClick(int Column) {
    // Clicking the same column flips the order, and a new column starts ascending. For example,
    // Name ascending, then a click on Name gives descending, then a click on Size gives Size
    // ascending.
    if (Column == FSortColumn)
        FSortOrder = FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else {
        FSortColumn = Column;
        FSortOrder = Qt::AscendingOrder;
    }
    // The delegate and the header indicator are updated before the sort, so the next repaint shows
    // both.
    FDelegate->SortColumn = Column;
    VTGpxFiles->header()->setSortIndicator(Column, FSortOrder);
    FModel->sort(Column, FSortOrder);
    VTGpxFiles->viewport()->update();
}

TGpxTreeRow* TFrameGpxManager::RowOfFile(const TGpxFile* File) const {
    for (const auto& row : FModel->FileRows())
        if (row->File == File)
            return row.get();
    return nullptr;
}

void TFrameGpxManager::MarkRow(TGpxTreeRow* Row) {
    if (!Row)
        return;
    // The bar starts empty until SetProgress gives it a percent.
    Row->ProgressMark = true;
    Row->ProgressPercent = 0;
    // The row keeps its selection. A focus change reaches the frame only after the click or key
    // that moved the focus has selected what it selects, and that selection is the user's: taking
    // the row out now would leave a clicked file unselected. An expansion keeps the selection too.
    FModel->RowChanged(Row);
}

void TFrameGpxManager::ClearMarks() {
    // Only rows that carried a mark are repainted.
    for (TGpxTreeRow* row : FModel->AllRows())
        if (row->ProgressMark) {
            row->ProgressMark = false;
            FModel->RowChanged(row);
        }
}

void TFrameGpxManager::UpdateActions() {
    const std::vector<TGpxTreeRow*>& rows = Selection().Rows();
    const bool one = rows.size() == 1;
    // Kind is used only together with one, so its default for other selection sizes has no effect.
    const TGpxTreeRow::TKind kind = one ? rows.front()->Kind : TGpxTreeRow::rkFile;
    // While files are listed the list is being replaced: nothing may work on it.
    acImport->setEnabled(!FListing && !FTransferRunning);
    acShowFolder->setEnabled(one && kind == TGpxTreeRow::rkFile);
    // Editing is offered for the kinds up to rkRoute, which are the ones acEditExecute has titles
    // for.
    acEdit->setEnabled(!FListing && !FTransferRunning && one && kind <= TGpxTreeRow::rkRoute);
    acBackupFromDevice->setEnabled(!FListing && !FTransferRunning && AllSelectedFilesAt({aoPNDFlash, aoPCStorageCard}));
    acMoveToFlash->setEnabled(!FListing && !FTransferRunning && AllSelectedFilesAt({aoPCStorageCard}));
    // Moving to the card also needs the device to report a card root.
    acMoveToSDCard->setEnabled(!FListing && !FTransferRunning && !FDevice.CurrentCardRoot().isEmpty() &&
                               AllSelectedFilesAt({aoPNDFlash}));
    miMove->setEnabled(acMoveToFlash->isEnabled() || acMoveToSDCard->isEnabled());
    const std::pair<QAction*, QAction*> follows[] = {
        {miImport, acImport},         {miBackupFromDevice, acBackupFromDevice}, {miEdit, acEdit},
        {miShowFolder, acShowFolder}, {miMoveToFlash, acMoveToFlash},           {miMoveToSDCard, acMoveToSDCard}};
    // Menu items copy the enabled state of their actions, and the buttons below do the same.
    for (const auto& [item, action] : follows)
        item->setEnabled(action->isEnabled());
    ButtonImport->setEnabled(acImport->isEnabled());
    ButtonBackup->setEnabled(acBackupFromDevice->isEnabled());
    ButtonEdit->setEnabled(acEdit->isEnabled());
}

void TFrameGpxManager::SelectionChanged() {
    ForgetSelection();
    // A selection the user (or a command) made meanwhile is theirs: the row away for its bar
    // stays out.
    if (!FSelectingForBar)
        FRowAwayForBar = nullptr;
    // While a row batch runs, only FSelectionChangeHeld records the change, and the rest is
    // skipped.
    if (FRowBatchDepth > 0) {
        FSelectionChangeHeld = true;
        return;
    }
    if (FTransferRunning) {
        // A transfer may free the files of the rows the focus passes: a detail load started
        // now could read a file while it goes. The details catch up when the transfer ends.
        FDetailsPending = true;
        UpdateActions();
        return;
    }
    TGpxTreeRow* current = FModel->RowOf(VTGpxFiles->currentIndex());
    // FocusChanging runs only when the current row really differs from the one last seen.
    if (current != FFocusedRow) {
        TGpxTreeRow* previous = FFocusedRow;
        FFocusedRow = current;
        FocusChanging(previous, current);
    }
    // The details are cleared only when nothing is selected and no row is current.
    if (!VTGpxFiles->selectionModel()->hasSelection() && !current)
        ResetDetails();
    UpdateActions();
    StateChanged();
}

void TFrameGpxManager::acEditExecute() {
    const std::vector<TGpxTreeRow*> rows = SelectedRows();
    // The conditions under which UpdateActions enables the action are checked again when it runs.
    if (FListing || FTransferRunning || rows.size() != 1 || rows.front()->Kind > TGpxTreeRow::rkRoute)
        return;
    TGpxTreeRow* row = rows.front();
    // A file row edits the file itself; any other row edits the path it returns.
    TGpxFile* file = row->Kind == TGpxTreeRow::rkFile ? row->File : nullptr;
    TGeoPath* path = row->Path();
    if (!file && !path)
        return;
    const char* titles[] = {"String_GpxFile_Edit_GpxFile", "String_GpxFile_Edit_Track", "String_GpxFile_Edit_Route"};
    const QString oldName = file ? file->Name() : path->Name();
    const QString oldDescription = file ? file->Description() : path->Description();
    // The row and its objects stay while the dialog's loop runs device events.
    const THold hold(*this);
    TFormEditGpx form(this);
    // The titles are indexed by Kind in the order file, track, route.
    form.SetTitle(LanguageText(titles[row->Kind]));
    form.SetName(oldName);
    form.SetDescription(oldDescription);
    if (!form.Execute())
        return;
    const auto apply = [file, path](const QString& Name, const QString& Description) {
        if (file) {
            file->SetName(Name);
            file->SetDescription(Description);
        } else {
            path->SetName(Name);
            path->SetDescription(Description);
        }
    };
    apply(form.Name(), form.Description());
    // On a successful write, the row is repainted and the memo shows the new description.
    if (file ? file->UpdateGpxFile() : path->UpdateGpxFile()) {
        FModel->RowChanged(row);
        MemoDescription->setPlainText(form.Description());
        return;
    }
    // The file is as it was: so are the texts shown for it.
    apply(oldName, oldDescription);
    ShowMessageDialog(this, LanguageText("Title_Error"), LanguageText("String_GpxFile_Edit_Save_Error"),
                      {row->File->FilePath()});
}

void TFrameGpxManager::acShowFolderExecute() {
    const std::vector<TGpxTreeRow*> rows = SelectedRows();
    if (rows.size() != 1 || !rows.front()->File)
        return;
    const QString path = rows.front()->File->FilePath();
    // Three tries in turn: show the item in a file manager, open its folder, and finally tell the
    // user which folder to open.
    if (ShowInFolder::showItem(path))
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (OpenLocalFile(FLinkOpener, folder))
        return;
    // Neither a file manager nor the desktop opened it: the user learns which folder to open.
    const TNotOpenedMessage message = NotOpenedMessage(folder);
    ShowMessageDialog(this, message.Heading, message.Body);
}

void TFrameGpxManager::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    CenterProgressPanel();
    // The no-internet label is centred on the map panel.
    if (LabelNoInternet)
        LabelNoInternet->move((PanelMap->width() - LabelNoInternet->width()) / 2,
                              (PanelMap->height() - LabelNoInternet->height()) / 2);
    // The profile charts are told of the resize so that they can fit their panels.
    if (FElevationProfile)
        FElevationProfile->NotifyResize(PanelElevationProfile);
    if (FVelocityProfile)
        FVelocityProfile->NotifyResize(PanelVelocityProfile);
}

bool TFrameGpxManager::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == PanelGpxFiles && Event->type() == QEvent::Resize)
        CenterProgressPanel();
    // A press in the tree is the user choosing anew, also where it selects nothing (below the rows).
    if (Watched == VTGpxFiles->viewport() && Event->type() == QEvent::MouseButtonPress)
        FRowAwayForBar = nullptr;
    return QWidget::eventFilter(Watched, Event);
}
