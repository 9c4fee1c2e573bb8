#pragma once
#include "app/core/UMainPresenterContext.h"
#include "device/base/ULocations.h"
#include "gpx/frame/frmGpxManager.h"
#include "ui/faces/UCommunicationInterfaces.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class IFileOperation;
class TFormConfirmDelete;
class TFormProgress;
class TGpxDeviceAccess;
class TGpxFile;

// The main presenter's side of the GPX manager: it makes the frame in the main window's client
// area, turns the frame's state reports into allowed actions, and carries out the install, delete
// and move requests for the selected GPX files in the foreground (no job queue).
//
// One transfer at a time: while the frame's transfer flag is set every request does nothing. A
// request holds the frame from its first question to its end, so a device event in a dialog's loop
// relists only afterwards and frees no file the request took; it works with a counted reference
// to the device and a copy of the drive it writes to, so a refresh of the drive list or a device
// that goes in the middle frees nothing under it either.
class TMainGpxTransfers : public IGpxManagerFrame, public INotifyStateChange {
public:
    explicit TMainGpxTransfers(TMainPresenterContext& Context);
    ~TMainGpxTransfers() override;
    TMainGpxTransfers(const TMainGpxTransfers&) = delete;
    TMainGpxTransfers& operator=(const TMainGpxTransfers&) = delete;

    // IGpxManagerFrame
    [[nodiscard]] bool Exists() const override;
    [[nodiscard]] bool Visible() const override;
    void SetGpxManagerVisible(bool Visible) override;
    [[nodiscard]] bool Initialized() const override { return FGpxManager && FGpxManager->Initialized(); }
    void InitializeGpxManager() override;
    void Detach() override;
    void KillLoadTrackDetailThread() override;
    void Release() override;
    void InstallGpxFiles(TDORequestTarget RequestedTarget) override;
    void DeleteGpxFiles(TDORequestTarget RequestedTarget) override;
    void MoveSelectedGpxFiles(TDORequestTarget RequestedTarget) override;
    [[nodiscard]] bool TargetExists(TAvailableOn Target) const override;
    [[nodiscard]] bool SelectionHasFilesNotToInstall() override;
    [[nodiscard]] bool SelectionHasFilesNotToMove() override;

    // INotifyStateChange: the allowed actions of the frame's selection.
    void StateChanged(QObject* Sender, IRequestInstallation* RequestInstallation) override;

    // Where a target's files are written: the file operations and the base path, and what keeps
    // them alive (the device object or a copy of the drive). Both empty when there is none.
    struct TGpxTarget {
        IFileOperation* FileOperation = nullptr;
        QString BasePath;
        std::shared_ptr<void> Hold;
    };
    [[nodiscard]] TGpxTarget GetGpxTarget(TAvailableOn Target) const;

    // Each appends (when a list is given) the files it finds and answers whether there was one;
    // true for nullptr.
    [[nodiscard]] static bool GetGpxFilesNotOnPC(const std::vector<TGpxFile*>* Files, std::vector<TGpxFile*>* List);
    [[nodiscard]] bool GetGpxFilesNotMovable(const std::vector<TGpxFile*>* Files, TDORequestTarget RequestedTarget,
                                             std::vector<TGpxFile*>* List) const;
    // Lists the files a move leaves out; true for OK.
    bool ConfirmSkippedGpxFiles(const std::vector<TGpxFile*>& List);
    static void RemoveGpxFilesFromList(std::vector<TGpxFile*>& Files, const std::vector<TGpxFile*>& List);

    // The frame, nullptr before the first showing and after Release.
    [[nodiscard]] TFrameGpxManager* Frame() const { return FGpxManager; }

private:
    // The question of one delete target; AllThere: every selected file lies there.
    bool ConfirmGpxDeletion(const QString& TargetText, bool AllThere, const char* NotAllKey);
    static void ConfirmDeleteSelectionChanged(TFormConfirmDelete* Form);
    int DeleteGpxFilesFrom(TAvailableOn Target, TFormProgress& Window);
    [[nodiscard]] qint64 QueuedBalance(const QString& Key, TMediumTypeLocation Location) const;
    [[nodiscard]] bool CardsExist() const;
    [[nodiscard]] std::vector<TGpxFile*> SelectedFiles() const;
    // The frame is there, shown and free for a transfer.
    [[nodiscard]] bool ReadyForTransfer() const;

    TMainPresenterContext& FContext;
    // Shared with a released frame that goes only later (its loaders read it).
    std::shared_ptr<TGpxDeviceAccess> FDeviceAccess;
    // Owned by the client area (as its child) until Release.
    QPointer<TFrameGpxManager> FGpxManager;
};
