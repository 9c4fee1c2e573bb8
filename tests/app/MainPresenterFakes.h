/*
 * Hand-written fakes stand in for each seam the main presenter is built from and for its job
 * queue; the fixture hands them in through the environment, and tests then read back what reached
 * them. Most fakes append one text per call to a public Calls list, so a whole sequence of calls
 * can be compared with a single QStringList. Answers come from public fields the test sets before
 * acting: flags, a queue of scripted dialog answers, and callbacks that run while a dialog is
 * "open" or a job is being aborted. The window factory hands out NiceMock views, so only the calls
 * a test sets expectations for are checked.
 */
#pragma once
// Fakes of the main presenter's seams and of the job queue: each records what reached it and
// answers as the test sets.
#include "app/core/UMainPresenterSeams.h"
#include "device/jobs/UJobInterface.h"
#include "support/MockViews.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <gmock/gmock.h>
#include <map>
#include <stdexcept>

using ::testing::NiceMock;

// A main window of GMock faces.
class TFakeWindowFactory : public IMainWindowFactory {
public:
    bool Exists() const override { return FExists; }
    bool IsHidden() const override { return Hidden; }
    // Counts the creation and marks the window as existing, so Exists turns true after the first
    // Create. The faces point into this factory's own mock members, so they stay valid only while
    // the factory lives.
    TMainViewFaces Create() override {
        ++Created;
        FExists = true;
        return {&View, &MainView, &DeviceView, &ActionsView, &GpxManagerView, &ProgressView};
    }
    // Hide only counts the call and leaves Hidden alone, so IsHidden keeps answering whatever the
    // test set.
    void Hide() override { ++Hides; }
    QWidget* Window() const override { return nullptr; }

    // A window made before (as a test wants it).
    void SetExists(bool Value) { FExists = Value; }

    // NiceMock lets calls that a test sets no expectation for pass without warnings.
    NiceMock<TMockView> View;
    NiceMock<TMockViewMain> MainView;
    NiceMock<TMockViewDevice> DeviceView;
    NiceMock<TMockViewActions> ActionsView;
    NiceMock<TMockViewGpxManager> GpxManagerView;
    NiceMock<TMockViewProgress> ProgressView;
    // Created and Hides count the calls of Create and Hide, and Hidden is what IsHidden reports.
    int Created = 0;
    int Hides = 0;
    bool Hidden = false;

private:
    // Set only by Create or SetExists.
    bool FExists = false;
};

// Every dialog shown, in order; questions answer from a script (Yes and the box's state).
class TFakeDialogs : public IMainDialogs {
public:
    // One entry per dialog call. Fields that a kind of dialog lacks stay empty: a plain message,
    // for example, leaves both button captions and the checkbox caption empty.
    struct TShown {
        QString Kind; // "message", "message+box", "question"
        QString Title, Text, YesCaption, NoCaption, CheckboxCaption;
    };
    struct TAnswer {
        bool Yes = true;
        bool Checked = false;
    };

    // The message is recorded before OnShow runs, so a callback that inspects Shown already sees
    // it.
    void ShowMessage(QWidget*, const QString& Title, const QString& Text) override {
        Shown.push_back({"message", Title, Text, {}, {}, {}});
        if (OnShow)
            OnShow();
    }
    // The checkbox message takes its box state from the next scripted answer and ignores that
    // answer's Yes.
    void ShowMessageWithCheckbox(QWidget*, const QString& Title, const QString& Text, const QString& CheckboxCaption,
                                 bool& Checked) override {
        Shown.push_back({"message+box", Title, Text, {}, {}, CheckboxCaption});
        // Adds a non-fatal failure and carries on if the presenter passes in a box already ticked.
        EXPECT_FALSE(Checked) << "the box starts clear";
        Checked = next().Checked;
    }
    bool ShowYesNoQuestionWithCheckbox(const QString& Title, const QString& Text, const QString& YesCaption,
                                       const QString& NoCaption, const QString& CheckboxCaption,
                                       bool& Checked) override {
        // Records itself, then consumes the front answer: Yes becomes the return value and Checked
        // is written back to the caller's flag.
        Shown.push_back({"question", Title, Text, YesCaption, NoCaption, CheckboxCaption});
        const TAnswer answer = next();
        Checked = answer.Checked;
        return answer.Yes;
    }
    // Each request records whether only version-DLL drives were asked for. Without OnSelectDrive
    // the user seems to cancel, and no drive is returned.
    TRemovableDrive* SelectRemovableDrive(bool ShowVersionDLLOnly) override {
        DriveRequests << ShowVersionDLLOnly;
        if (OnSelectDrive)
            return OnSelectDrive();
        return nullptr;
    }

    // Consumed front first, one answer per checkbox message or question.
    std::deque<TAnswer> Answers;
    std::vector<TShown> Shown;
    QList<bool> DriveRequests;
    // Runs while a message is "open".
    std::function<void()> OnShow;
    // Runs while the drive dialog is "open"; its answer is the drive chosen.
    std::function<TRemovableDrive*()> OnSelectDrive;

private:
    // An empty script adds a non-fatal failure and falls back to a default TAnswer, which by its
    // initialisers is Yes with the box clear, so the test still runs to its end.
    TAnswer next() {
        if (Answers.empty()) {
            ADD_FAILURE() << "a question nobody scripted";
            return {};
        }
        const TAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
};

// Records each start-screen call in order; SplashInformation keeps its text after a "splash "
// prefix, and theft protection is never reported as supported.
class TFakeStartScreens : public IStartScreens {
public:
    void ShowSplash() override { Calls << "show splash"; }
    void SplashInformation(const QString& Text) override { Calls << "splash " + Text; }
    void SplashFadeOut() override { Calls << "fade out"; }
    void ShowWelcome(QWidget*, TSoftwareItem*) override { Calls << "welcome"; }
    bool SupportsTheftProt() override { return false; }
    QStringList Calls;
};

// Answers from its public F-fields and records the two success notices in Calls.
class TFakeFirmwareWindow : public IFirmwareUpdateWindow {
public:
    QString UUID() const override { return FUUID; }
    QString Identifier() const override { return FIdentifier; }
    bool ContainsSoftware() const override { return FContainsSoftware; }
    void OSUpdateSuccessful() override { Calls << "successful"; }
    void ShowSuccess() override { Calls << "show success"; }

    QString FUUID, FIdentifier;
    bool FContainsSoftware = false;
    QStringList Calls;
};

class TFakeUpdates : public IProgramUpdates {
public:
    // Records the call together with its Silent flag; the result, taken from InstallerStarted,
    // tells the presenter whether an installer was started.
    bool CheckSoftwareUpdate(bool Silent) override {
        Calls << QStringLiteral("CheckSoftwareUpdate %1").arg(Silent);
        return InstallerStarted;
    }
    // Records the call and never asks for a catalogue update.
    bool IsCatalogUpdateNeeded() override {
        Calls << "IsCatalogUpdateNeeded";
        return false;
    }
    void UpdateCatalog() override { Calls << "UpdateCatalog"; }
    void CheckDeviceAndSoftware() override { Calls << "CheckDeviceAndSoftware"; }
    void OfferNavigatorSoftwareUpdate() override { Calls << "OfferNavigatorSoftwareUpdate"; }
    // The call is recorded before the throw, so a test sees it even when ThrowOnBreaking makes it
    // fail.
    void UpdateBreakingFromDevice() override {
        Calls << "UpdateBreakingFromDevice";
        if (ThrowOnBreaking)
            throw std::runtime_error("breaking file unreadable");
    }
    void CleanBreakingEntriesOfLocalItems() override { Calls << "CleanBreakingEntriesOfLocalItems"; }
    void CleanBreakingEntriesOfIdentifiers(const QStringList&) override {}
    bool ReadBreakingSection(TCatalogItemClass, QStringList&) override { return false; }
    // The window can be reached only while FirmwareWindowOpen is set; freeing it clears the flag,
    // so a later lookup gets null.
    IFirmwareUpdateWindow* FirmwareUpdateWindow() override { return FirmwareWindowOpen ? &Window : nullptr; }
    void FreeFirmwareUpdateWindow() override {
        Calls << "FreeFirmwareUpdateWindow";
        FirmwareWindowOpen = false;
    }
    void StartFirmwareUpdateTimer() override { Calls << "StartFirmwareUpdateTimer"; }
    void StopFirmwareUpdateTimer() override { Calls << "StopFirmwareUpdateTimer"; }
    void DeleteFirmwarePackage(const QString& Identifier) override { Calls << "DeleteFirmwarePackage " + Identifier; }
    // Calls that carry an item go to ItemCalls as a verb plus the item's identifier, apart from
    // Calls. Item is dereferenced, so it must not be null.
    void StartFirmwareUpdate(TAbstractCatalogItem* Item) override { ItemCalls << "firmware " + Item->Identifier(); }
    void RecordBreakingUpdate(TAbstractCatalogItem* Item) override { ItemCalls << "breaking " + Item->Identifier(); }
    void OfferFirmwareUpdateOfSoftware(TAbstractCatalogItem* Item) override {
        ItemCalls << "offer " + Item->Identifier();
    }

    bool InstallerStarted = false;
    bool ThrowOnBreaking = false;
    bool FirmwareWindowOpen = false;
    TFakeFirmwareWindow Window;
    QStringList Calls;
    // The calls install requests and job events make with an item.
    QStringList ItemCalls;
};

// Records each host and plugin-manager lifecycle call in order.
class TFakePlugins : public IPluginHosting {
public:
    void CreateHost() override { Calls << "CreateHost"; }
    void RefreshPluginList() override { Calls << "RefreshPluginList"; }
    void ReleaseHost() override { Calls << "ReleaseHost"; }
    void ReleasePluginManager() override { Calls << "ReleasePluginManager"; }
    QStringList Calls;
};

class TFakeNewestMaps : public INewestMapsAndReports {
public:
    void UploadMapReports() override { Calls << "UploadMapReports"; }
    // Closing the resume message is not recorded.
    void CloseResumeMessage() override {}
    void Release() override { Calls << "Release"; }
    QStringList Calls;
};

class TFakeBackup : public IBackupRequests {
public:
    // Records backup requests; the two change notices are ignored.
    void RequestDeviceBackup() override { Calls << "backup"; }
    void RequestDeviceRestore() override { Calls << "restore"; }
    void RequestDeleteBackupSets() override { Calls << "delete sets"; }
    void DownloadDirChanged(IPresenterSettings*, const QString&, const QString&) override {}
    void SearchPathsChanged(IPresenterSettings*, const QStringList&) override {}
    QStringList Calls;
};

class TFakeAllowedActions : public IAllowedActions {
public:
    // Each update is kept as its own entry, so a test can see how often the actions were updated
    // and with which selection.
    void UpdateAllowedActions(const QStringList& Selection) override { Selections.push_back(Selection); }
    std::vector<QStringList> Selections;
    // The GPX manager's words and the warnings that followed, in order ("warnings" for the latter).
    void ApplyAllowedActions(quint32 Flags) override { Applied << QString::number(Flags, 16); }
    void UpdateSelectionWarnings() override { Applied << QStringLiteral("warnings"); }
    QStringList Applied;
};

// Two queues of counts only. Aborts are recorded by job id; a job may throw when aborted or run an
// action first (as a download's abort finishes its chained install).
class TFakeJobQueue : public IJobQueue {
public:
    // Keeps nothing and hands back job id 0 for every request, which is why QueuedJobs is empty
    // and FindJob finds nothing.
    TJobId Enqueue(TJobRequest) override { return 0; }
    // The abort is logged first, then any action registered for the job runs, and only then does a
    // job listed in Throwing throw. The log entry and the action's effects therefore exist even
    // for a failed abort. Every other abort reports success.
    bool AbortJob(TJobId Job) override {
        Calls << QStringLiteral("abort %1").arg(Job);
        if (const auto action = OnAbort.find(Job); action != OnAbort.end())
            action->second();
        if (Throwing.contains(Job))
            throw std::runtime_error("abort failed");
        return true;
    }
    // Any queue type other than qtDevice answers with the internet count.
    int CountQueuedJobs(TQueueType QueueType) const override {
        return QueueType == qtDevice ? Counts.Device : Counts.Internet;
    }
    TQueuedJobCounts CountAllQueuedJobs() const override { return Counts; }
    std::vector<TJobHandle> QueuedJobs(TQueueType) const override { return {}; }
    TJobHandle FindJob(TJobId) const override { return nullptr; }
    // Only sets the flag; no job is touched.
    void StopQueues() override {
        Calls << "stop";
        FStopped = true;
    }
    bool QueuesAreStopped() const override { return FStopped; }
    void SetEvents(IJobQueueEvents*) override {}

    TQueuedJobCounts Counts;
    QList<TJobId> Throwing;
    std::map<TJobId, std::function<void()>> OnAbort;
    // Shared with the test, so it outlives the queue the presenter frees.
    std::shared_ptr<QStringList> Log = std::make_shared<QStringList>();
    // Aliases *Log. Members initialise in declaration order, so Log must stay declared before this
    // reference.
    QStringList& Calls = *Log;

private:
    bool FStopped = false;
};

// A GPX manager frame that exists, shown as the test sets, with selected files on Targets; it
// records the transfers asked of it.
class TFakeGpxFrame : public IGpxManagerFrame {
public:
    // The frame always exists; its visibility follows Shown.
    bool Exists() const override { return true; }
    bool Visible() const override { return Shown; }
    void SetGpxManagerVisible(bool) override {}
    bool Initialized() const override { return false; }
    void InitializeGpxManager() override {}
    void Detach() override {}
    void KillLoadTrackDetailThread() override {}
    void Release() override {}
    // Delete and move record their target as its integer value.
    void DeleteGpxFiles(TDORequestTarget Target) override { Calls << QStringLiteral("delete %1").arg(int(Target)); }
    void MoveSelectedGpxFiles(TDORequestTarget Target) override { Calls << QStringLiteral("move %1").arg(int(Target)); }
    // A target counts only while the frame is shown: with Shown false, every target answers false
    // even when it is listed in Targets.
    bool TargetExists(TAvailableOn Target) const override { return Shown && Targets.contains(Target); }
    bool SelectionHasFilesNotToInstall() override { return NotToInstall; }
    bool SelectionHasFilesNotToMove() override { return NotToMove; }

    bool Shown = false;
    QList<TAvailableOn> Targets;
    bool NotToInstall = false;
    bool NotToMove = false;
    QStringList Calls;
};
