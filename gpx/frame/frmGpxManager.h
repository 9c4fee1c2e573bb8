#pragma once
#include "device/hardware/UEventTypes.h"
#include "foundation/UGuiInterfaces.h"
#include "gpx/charts/UVisualizationInterfaces.h"
#include "gpx/frame/UTransferWindow.h"
#include "gpx/manager/UGpxFileTree.h"
#include "gpx/manager/UGpxManager.h"
#include "ui/faces/UCommunicationInterfaces.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class TFCParameter;
class IGpxDeviceAccess;
class QAction;
class QLabel;
class QMenu;
class QModelIndex;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeView;
class TGpxRowDelegate;
class TLanguage;
class TLoadGpxFileDetailsThread;
class TFormProgress;
class TKeepAwake;
class TProgressController;
struct TGpxTransferMedia;

// The GPX manager view: one tree of the GPX files on the PC, the device's flash and the SD card with
// their tracks, routes, waypoints and geocaches, and below it the details of the selected track or
// route with its profile charts. The main presenter creates it, hands in the charts and listens
// through INotifyStateChange; everything runs on the user-interface thread.
class TFrameGpxManager : public QWidget,
                         public IExecuteInstallation,
                         public IRequestInstallation,
                         public IProgress,
                         public IObserver {
    Q_OBJECT
public:
    // The device access, the subject and the language table outlive the frame; the subject may be
    // nullptr (no device events).
    // Settings: the program's settings object (the backup-folder hint is remembered there); it
    // outlives the frame. Internet: what geocache pictures are fetched and folders opened through.
    TFrameGpxManager(const IGpxDeviceAccess& Device, TFCParameter& Settings, const TInternetServices& Internet,
                     IMessageSubject* StateSubject, QWidget* Parent = nullptr);
    // Detaches from the subject and waits for a running detail load.
    ~TFrameGpxManager() override;

    [[nodiscard]] bool Initialized() const { return FInitialized; }
    [[nodiscard]] TGpxManager& GpxManager() { return *FGpxManager; }
    void SetElevationProfile(std::shared_ptr<IElevationProfile> Value) { FElevationProfile = std::move(Value); }
    void SetVelocityProfile(std::shared_ptr<IVelocityProfile> Value) { FVelocityProfile = std::move(Value); }
    [[nodiscard]] const std::shared_ptr<IElevationProfile>& ElevationProfile() const { return FElevationProfile; }
    [[nodiscard]] const std::shared_ptr<IVelocityProfile>& VelocityProfile() const { return FVelocityProfile; }
    void SetOnNotifyStateChange(INotifyStateChange* Value) { FNotifyStateChange = Value; }

    // True attaches the frame to the state subject; False does nothing.
    void EnableMessages(bool Enabled);
    // Relists every file (the previous listing's files go) and loads the device's speed profiles.
    // While a transfer runs it is put off and runs once when the transfer ends.
    void Initialize();
    void UpdateLanguage();
    // Hides the file rows whose lower-cased name does not contain the lower-cased expression.
    void FilterGPXFiles(const QString& FilterExpression);
    // Appends the file of every selected file row; nothing for nullptr.
    void GetSelectedFiles(std::vector<TGpxFile*>* GpxFiles) const;
    // A selected file lies at Target; the walk stops at the first selected row that is no file row.
    [[nodiscard]] bool TargetExists(TAvailableOn Target) const;
    // Stops the running detail load and waits for it (serving its synchronised calls meanwhile).
    void KillLoadTrackDetailThread();
    // Files are being listed: the tree is hidden and commands that touch the list are refused.
    [[nodiscard]] bool Listing() const { return FListing; }

    // What a command takes before its first question and keeps to its end. While any hold is
    // there, a relist (a device or card event) waits until the last one has gone, so no row or
    // file the command took from the tree or the list is freed under it, whatever the dialogs'
    // and windows' loops run meanwhile; the presenter lets go of the frame only after it too. The
    // files handed in are kept in step with the manager's list: one that leaves it (its name
    // replaced by a copy, deleted) reads nullptr from then on, before it is freed. Holds nest.
    class THold {
    public:
        explicit THold(TFrameGpxManager& Frame, std::vector<TGpxFile*> Files = {});
        ~THold();
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;

        // The files handed in and added, nullptr where one has left the list.
        [[nodiscard]] const std::vector<TGpxFile*>& Files() const { return FFiles; }
        // Those still listed, in order.
        [[nodiscard]] std::vector<TGpxFile*> ListedFiles() const;
        void Add(TGpxFile* File) { FFiles.push_back(File); }

    private:
        friend class TFrameGpxManager;
        TFrameGpxManager& FFrame;
        std::vector<TGpxFile*> FFiles;
    };
    // Some command holds the frame.
    [[nodiscard]] bool Held() const { return !FHolds.empty(); }

    // A transfer works on the listed files: it holds the frame, and no other transfer starts
    // (commands, drops and the presenter's requests do nothing) until it ends.
    void SetTransferRunning(bool Value);
    [[nodiscard]] bool TransferRunning() const { return FTransferRunning; }
    // A keep-awake request of the transfer's own (the process-wide one belongs to the job list).
    [[nodiscard]] std::unique_ptr<TKeepAwake> MakeTransferKeepAwake() const;
    void SetInhibitBusFactory(TInhibitBusFactory Value) { FInhibitBusFactory = std::move(Value); }

    // Transfers (frmGpxManagerTransfers.cpp). Each runs under a progress window of its own that
    // stays until the user presses Close, with the transfer flag set.

    // IExecuteInstallation. Install: the selected PC files onto the flash or the card, with the
    // pictures of their geocaches when the user wants them; the answer is that of the last file.
    // The Progress argument is not used. Delete: the selected files at FromTarget, stopping at the
    // first failure (its code); the caller holds the transfer flag.
    bool Install(TAvailableOn ToTarget, IFileOperation* FileOperation, const QString& BasePath,
                 int64_t AvailableSpaceOnTarget, IProgress* Progress) override;
    int Delete(TAvailableOn FromTarget, IFileOperation* FileOperation, const QString& BasePath, IProgress* Progress,
               IProgressInfo* ProgressInfo) override;
    // Moves the first list's files from the card to the flash and the second's from the flash to
    // the card (either may be nullptr), last file first, with their pictures; only while a device
    // and a current drive exist (15 otherwise), 8 when they do not fit.
    int MoveGpxFiles(const std::vector<TGpxFile*>* FilesForDevice, const std::vector<TGpxFile*>* FilesForSDCard);
    // The same between the media a request holds (its card whatever is current now).
    int MoveGpxFiles(const std::vector<TGpxFile*>* FilesForDevice, const std::vector<TGpxFile*>* FilesForSDCard,
                     const TGpxTransferMedia& Media);
    // The per-file steps of a move. InstallSingleFile: 13 for nullptr or another target.
    int InstallSingleFile(TGpxFile* GpxFile, TGpxFile*& NewGpxFile, IProgressController* ProgressController,
                          int64_t AvailableSpaceOnTarget, const QString& BasePath, IFileOperation* FileOperation,
                          TAvailableOn ToTarget);
    int RemoveSingleFile(TGpxFile* GpxFile, TAvailableOn FromTarget, IProgress* Progress, const QString& BasePath,
                         IFileOperation* FileOperation);
    // Imports the ".gpx" files among the paths into the PC GPX folder, asking what to do with a
    // name already there.
    void ImportFiles(const QStringList& FileNames);
    // The open dialog, then ImportFiles.
    void acImportExecute();
    // Copies the selected device and card files into the PC GPX folder.
    void acBackupFromDeviceExecute();
    void acMoveToFlashExecute();
    void acMoveToSDCardExecute();

    static void AppendProgressInfo(IProgressInfo* ProgressInfo, const QString& Text);
    [[nodiscard]] static bool AnyFileHasGeocacheImages(const std::vector<TGpxFile*>& Files);
    [[nodiscard]] static int CountFilesWithGeocacheImages(const std::vector<TGpxFile*>& Files);
    // The bytes of the pictures below Folder + each file's name without extension + "/".
    [[nodiscard]] static int64_t GetGeocacheImagesSize(const std::vector<TGpxFile*>& Files, const QString& Folder,
                                                       bool& Aborted, IProgress* Progress);

    // IRequestInstallation
    [[nodiscard]] bool InstallationIsAvailable(TAvailableOn OnTarget) override;
    [[nodiscard]] bool UnInstallationIsPossible(TAvailableOn FromTarget) override;
    [[nodiscard]] int64_t GetRequiredInstallationSpace(TAvailableOn InstallationTarget, IFileOperation* FileOperation,
                                                       const QString& BasePath) override;
    [[nodiscard]] IExecuteInstallation* GetExecuteInstallationInterface() override { return this; }
    // The room these files take in the device import folder for BasePath: twice each file's size,
    // less what a file of the same name there frees. GetRequiredInstallationSpace is this over
    // the selected files; a move asks it per direction, for the files going that way.
    [[nodiscard]] int64_t GetRequiredSpaceOf(const std::vector<TGpxFile*>& Files, IFileOperation* FileOperation,
                                             const QString& BasePath) const;

    // IProgress: the first marked row takes the percent and leaves the selection, so that its bar
    // shows, until the details are in.
    void SetProgress(uint8_t PercentDone, bool& Aborted) override;
    void NextPartition() override {}

    // IObserver: device and card arrivals and removals relist.
    void UpdateObserver() override;
    void RemoveSubject(ISubject* Subject) override;

    [[nodiscard]] TGpxFileTreeModel& Model() { return *FModel; }
    [[nodiscard]] QModelIndex IndexOf(const TGpxTreeRow* Row) const;
    // The rows selected now, in tree order.
    [[nodiscard]] std::vector<TGpxTreeRow*> SelectedRows() const { return Selection().Rows(); }
    // The selection read once after each change of the selection or of the rows, shared by every
    // question asked of it until the next change.
    [[nodiscard]] const TGpxSelection& Selection() const;
    // Sorts by a column as a click on its header does (a new column ascending, the same one toggled).
    void HeaderClick(int Column);
    [[nodiscard]] int SortColumn() const { return FSortColumn; }
    [[nodiscard]] Qt::SortOrder SortOrder() const { return FSortOrder; }
    void UpdateActions();

    // Components, named as the language table knows them.
    QWidget* PanelGpxFiles = nullptr;
    QTreeView* VTGpxFiles = nullptr;
    QWidget* PanelProgress = nullptr;
    QLabel* LabelProgress = nullptr;
    QProgressBar* MarqueeStatus = nullptr;
    QWidget* PanelButtons = nullptr;
    QLabel* LabelButtons = nullptr;
    QPushButton* ButtonImport = nullptr;
    QPushButton* ButtonBackup = nullptr;
    QPushButton* ButtonEdit = nullptr;
    QWidget* PanelDetails = nullptr;
    QLabel* LabelTrackDetails = nullptr;
    QLabel* LabelLength = nullptr;
    QLabel* LabelLengthValue = nullptr;
    QLabel* LabelDuration = nullptr;
    QLabel* LabelDurationBicycle = nullptr;
    QLabel* LabelDurationPedestrian = nullptr;
    QLabel* LabelTimeNeeded = nullptr;
    QLabel* LabelTimeNeededValue = nullptr;
    QLabel* LabelAscent = nullptr;
    QLabel* LabelAscentValue = nullptr;
    QLabel* LabelDescent = nullptr;
    QLabel* LabelDescentValue = nullptr;
    QPlainTextEdit* MemoDescription = nullptr;
    QTabWidget* PageControlProfiles = nullptr;
    QWidget* PanelElevationProfile = nullptr;
    QWidget* PanelVelocityProfile = nullptr;
    QWidget* PanelMap = nullptr;
    QLabel* LabelNoInternet = nullptr;
    QSplitter* SplitterTop = nullptr;
    QSplitter* SplitterBottom = nullptr;
    QMenu* PopupMenuTreeView = nullptr;
    QAction* acImport = nullptr;
    QAction* acBackupFromDevice = nullptr;
    QAction* acEdit = nullptr;
    QAction* acShowFolder = nullptr;
    QAction* acMoveToFlash = nullptr;
    QAction* acMoveToSDCard = nullptr;
    QAction* miImport = nullptr;
    QAction* miBackupFromDevice = nullptr;
    QAction* miEdit = nullptr;
    QMenu* miMove = nullptr;
    QAction* miMoveToFlash = nullptr;
    QAction* miMoveToSDCard = nullptr;
    QAction* miShowFolder = nullptr;
    // The title of the import's file dialog, which the import opens when it comes.
    QString OpenDialogTitle;

signals:
    // The last hold has gone (after a relist put off meanwhile has started).
    void TransferEnded();

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Creation (frmGpxManagerLayout.cpp).
    void CreateComponents();
    void CreateActions();
    void CreateDetails(QWidget* Parent);
    void CenterProgressPanel();

    // The tree (frmGpxManager.cpp).
    void FilesLoaded();
    void SelectionChanged();
    void FocusChanging(TGpxTreeRow* OldRow, TGpxTreeRow* NewRow);
    // The details of the focused row again, as a new focus would show them.
    void RefreshFocusedDetails();
    bool Expanding(TGpxTreeRow* Row);
    void StateChanged();
    // Marks the row at 0 %; its selection stays as the user left it.
    void MarkRow(TGpxTreeRow* Row);
    void ClearMarks();
    // The details are in: the row the load took out of the selection goes back in, unless the user
    // has chosen anew since.
    void ReturnRowAwayForBar();
    [[nodiscard]] TGpxTreeRow* RowOfFile(const TGpxFile* File) const;
    // Every selected row is a file row whose file lies at one of these (and one is selected).
    [[nodiscard]] bool AllSelectedFilesAt(std::initializer_list<TAvailableOn> Locations) const;
    void ForgetSelection() { FSelection.reset(); }
    // The file leaves the manager's list: the holds let go of it.
    void FileReleasing(const TGpxFile* File);
    // What was put off while the frame was held.
    void LastHoldGone();
    // What the user had chosen and opened in the tree, by file path, so that a relist keeps it for
    // the files still listed.
    struct TKeptView {
        QStringList Expanded;
        // The file's path and the child row (-1: the file row itself).
        std::vector<std::pair<QString, int>> Selected;
    };
    [[nodiscard]] TKeptView KeepView() const;
    // Opens and selects those rows again without loading any details: the rows are new, and the
    // details follow the user's next choice as they do after any listing.
    void RestoreView(const TKeptView& View);

    // The details and the detail load (frmGpxManagerDetails.cpp).
    void ResetDetails();
    void ShowPathDetails(TGeoPath* Path, bool Track);
    [[nodiscard]] QString DurationText(const TGeoPath& Path, uint8_t Profile) const;
    void StartLoadTrackDetailThread(TGpxFile* File);
    void DetailThreadTerminated(TLoadGpxFileDetailsThread* Thread);
    void LoadFileDetails(TGpxTreeRow* Row);
    void LoadSpeedProfiles();

    // Commands.
    void acEditExecute();
    void acShowFolderExecute();

    // Transfer helpers (frmGpxManagerTransfers.cpp).
    class TTransferScope;
    // Rows taken out one by one (a delete): each may change the selection, and the frame reacts
    // once, when the batch ends, to the selection the batch has left.
    class TRowBatch;
    // Takes the file's row out of the tree (the details go when they were the row's).
    void RemoveRowOfFile(const TGpxFile* File);
    TGpxTreeRow* AddRowOfFile(TGpxFile* File);
    void SelectRowAlone(TGpxTreeRow* Row);
    // A new file's row after an import or a backup: sorted by name, in view, focused.
    void SelectImportedRow(TGpxTreeRow* Row);
    // That of the first copy still listed.
    void SelectFirstCopy(const THold& Copies);
    // The target of a copy into the PC GPX folder, asking when the name is taken: empty to skip.
    [[nodiscard]] QString PCTargetFor(const QString& FileName);
    // Copies into the PC GPX folder through the manager; the row of a replaced file goes only
    // once the copy is in place.
    TGpxTreeRow* CopyIntoPC(const QString& Source,
                            const std::function<int(const QString& Target, QString& Reason, TGpxFile*& NewFile,
                                                    std::unique_ptr<TGpxFile>& Existing)>& Copy);
    int MoveFilesTo(TAvailableOn ToTarget, const THold& Files, const TGpxTransferMedia& Media, TFormProgress& Window,
                    TProgressController& Controller);
    void SplitterHandleClicked(QSplitter* Splitter, int Panel, const char* ShowHint, const char* HideHint);

    const IGpxDeviceAccess& FDevice;
    std::unique_ptr<TGpxManager> FGpxManager;
    bool FInitialized = false;
    std::shared_ptr<IElevationProfile> FElevationProfile;
    std::shared_ptr<IVelocityProfile> FVelocityProfile;
    INotifyStateChange* FNotifyStateChange = nullptr;
    TFCParameter& FSettings;
    TURLOpener FLinkOpener;
    IMessageSubject* FStateSubject = nullptr;
    QString FCurrentFilterExpression;
    std::shared_ptr<TLoadGpxFileDetailsThread> FLoadDetailsThread;
    double FCurrentSpeedProfilePedestrianKmH = 0;
    double FCurrentSpeedProfileCyclistKmH = 0;
    std::unique_ptr<TProgressController> FProgressController;
    int FProgressPartitionCount = 0;

    TGpxFileTreeModel* FModel = nullptr;
    TGpxRowDelegate* FDelegate = nullptr;
    TGpxTreeRow* FFocusedRow = nullptr;
    int FSortColumn = -1;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    bool FListing = false;
    std::vector<THold*> FHolds;
    bool FTransferRunning = false;
    std::unique_ptr<THold> FTransferHold;
    bool FInitializePending = false;
    // The focus or selection changed during a transfer: the details follow when it ends.
    bool FDetailsPending = false;
    mutable std::optional<TGpxSelection> FSelection;
    int FRowBatchDepth = 0;
    // The row the detail load took out of the selection to show its bar, and the frame's own
    // changes of the selection made for it.
    TGpxTreeRow* FRowAwayForBar = nullptr;
    bool FSelectingForBar = false;
    bool FSelectionChangeHeld = false;
    TInhibitBusFactory FInhibitBusFactory;
    std::vector<QPixmap> FLocationPictures;
    // Taken when a relist begins, put back when its files are in.
    std::optional<TKeptView> FKeptView;
    bool FRestoringView = false;
};
