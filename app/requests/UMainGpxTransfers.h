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
class IMainPresenterCore;
class THeldCard;
class TRemovableDrive;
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
// that goes in the middle frees nothing under it either. The card is held from the moment the user
// chose it or was shown it: an arrival that makes another card current never redirects the
// request, and a card or device that went ends it with a word to the user.
class TMainGpxTransfers : public IGpxManagerFrame, public INotifyStateChange {
public:
    TMainGpxTransfers(IMainPresenterCore& Core, TMainPresenterContext& Context);
    ~TMainGpxTransfers() override;
    TMainGpxTransfers(const TMainGpxTransfers&) = delete;
    TMainGpxTransfers& operator=(const TMainGpxTransfers&) = delete;

    // IGpxManagerFrame
    [[nodiscard]] bool Exists() const override;
    [[nodiscard]] bool Visible() const override;
    void SetGpxManagerVisible(bool Visible) override;
    [[nodiscard]] bool Initialized() const override { return FGpxManager && FGpxManager->Initialized(); }
    void InitializeGpxManager() override;
    void ListCurrentMedia() override;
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
    // them alive (the device object or a copy of the drive). Both empty when there is none. A card
    // target is Card when given (the card a request holds), else the current drive.
    struct TGpxTarget {
        IFileOperation* FileOperation = nullptr;
        QString BasePath;
        std::shared_ptr<void> Hold;
    };
    [[nodiscard]] TGpxTarget GetGpxTarget(TAvailableOn Target, const TRemovableDrive* Card = nullptr) const;

    // Each appends (when a list is given) the files it finds and answers whether there was one;
    // true for nullptr.
    [[nodiscard]] static bool GetGpxFilesNotOnPC(const std::vector<TGpxFile*>* Files, std::vector<TGpxFile*>* List);
    [[nodiscard]] bool GetGpxFilesNotMovable(const std::vector<TGpxFile*>* Files, TDORequestTarget RequestedTarget,
                                             std::vector<TGpxFile*>* List) const;
    // The same with a card there or not (a request's held card).
    [[nodiscard]] static bool GetGpxFilesNotMovable(const std::vector<TGpxFile*>* Files,
                                                    TDORequestTarget RequestedTarget, std::vector<TGpxFile*>* List,
                                                    bool CardThere);
    // Lists the files a move leaves out; true for OK.
    bool ConfirmSkippedGpxFiles(const std::vector<TGpxFile*>& List);
    static void RemoveGpxFilesFromList(std::vector<TGpxFile*>& Files, const std::vector<TGpxFile*>& List);

    // The frame, nullptr before the first showing and after Release.
    [[nodiscard]] TFrameGpxManager* Frame() const { return FGpxManager; }

private:
    // The question of one delete target; AllThere: every selected file lies there.
    bool ConfirmGpxDeletion(const QString& TargetText, bool AllThere, const char* NotAllKey);
    static void ConfirmDeleteSelectionChanged(TFormConfirmDelete* Form);
    int DeleteGpxFilesFrom(TAvailableOn Target, const TRemovableDrive* Card, TFormProgress& Window);
    // The card a request holds, as the drive list has it now; nullptr, with the user told, when
    // it went.
    [[nodiscard]] TRemovableDrive* HeldCardStillThere(const THeldCard& Card) const;
    // The device is still connected; when not, the user is told.
    [[nodiscard]] bool DeviceStillThere() const;
    [[nodiscard]] qint64 QueuedBalance(const QString& Key, TMediumTypeLocation Location) const;
    [[nodiscard]] bool CardsExist() const;
    [[nodiscard]] std::vector<TGpxFile*> SelectedFiles() const;
    // The frame is there, shown and free for a transfer.
    [[nodiscard]] bool ReadyForTransfer() const;

    IMainPresenterCore& FCore;
    TMainPresenterContext& FContext;
    // Shared with a released frame that goes only later (its loaders read it).
    std::shared_ptr<TGpxDeviceAccess> FDeviceAccess;
    // Owned by the client area (as its child) until Release.
    QPointer<TFrameGpxManager> FGpxManager;
};
