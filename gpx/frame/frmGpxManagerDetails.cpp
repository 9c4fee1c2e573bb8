// The GPX manager frame's details of the focused row and the background load of a file's tracks.
#include "device/hardware/UProductConfiguration.h"
#include "device/install/UControllers.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/UWaitCursor.h"
#include "gpx/frame/frmGpxManager.h"
#include "gpx/manager/UGpxDeviceAccess.h"

#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTreeView>
#include <cfloat>
#include <cmath>

namespace {
// "Format_String_Duration" with the whole hours and the minute of the hour of a span in days.
QString durationOf(TDateTime Days) {
    const int64_t minutes = std::llround(std::fabs(Days) * 86400000.0) / 60000;
    return FormatText(LanguageText("Format_String_Duration"),
                      {QString::number(minutes / 60), QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0'))});
}
} // namespace

void TFrameGpxManager::ResetDetails() {
    const QString none = QStringLiteral("--");
    LabelTrackDetails->clear();
    LabelDurationPedestrian->clear();
    for (QLabel* label :
         {LabelLengthValue, LabelDurationBicycle, LabelTimeNeededValue, LabelAscentValue, LabelDescentValue})
        label->setText(none);
    MemoDescription->clear();
    if (FElevationProfile) {
        FElevationProfile->ClearElevationProfile(nullptr, PanelElevationProfile);
        FElevationProfile->ClearMarker(nullptr, PanelElevationProfile);
    }
    if (FVelocityProfile) {
        FVelocityProfile->ClearVelocityProfile(nullptr, PanelVelocityProfile);
        FVelocityProfile->ClearMarker(nullptr, PanelVelocityProfile);
    }
}

void TFrameGpxManager::RefreshFocusedDetails() {
    TGpxTreeRow* current = FModel->RowOf(VTGpxFiles->currentIndex());
    FFocusedRow = current;
    ResetDetails();
    FocusChanging(nullptr, current);
    if (!VTGpxFiles->selectionModel()->hasSelection() && !current)
        ResetDetails();
}

QString TFrameGpxManager::DurationText(const TGeoPath& Path, uint8_t Profile) const {
    return LanguageText("String_GpxFile_Duration_Circa") + u' ' + durationOf(Path.CalculateDuration(Profile)) + u' ' +
           LanguageText(Profile == 0 ? "String_GpxFile_Duration_Pedestrian" : "String_GpxFile_Duration_Cyclist");
}

void TFrameGpxManager::ShowPathDetails(TGeoPath* Path, bool Track) {
    const QLocale locale;
    MemoDescription->setPlainText(Path->Description());
    LabelTrackDetails->setText(
        FormatText(LanguageText("String_GpxFiles_Track_Details_Caption"),
                   {Path->Name(), LanguageText(Track ? "String_GpxFile_Track" : "String_GpxFile_Route")}));
    // Until the points are in, the path's published figures are all 0.
    LabelLengthValue->setText(
        FormatText(LanguageText("Format_String_Km"), {locale.toString(Path->CalculateLength(), 'f', 1)}));
    if (FDevice.HasDevice()) {
        LabelDurationBicycle->setText(DurationText(*Path, 1));
        LabelDurationPedestrian->setText(DurationText(*Path, 0));
    } else {
        LabelDurationBicycle->setText(LanguageText("String_Gpx_Manager_No_Device"));
        LabelDurationPedestrian->clear();
    }
    const auto* track = dynamic_cast<const TTrack*>(Path);
    LabelTimeNeededValue->setText(track && track->NeededTime() > 0 ? durationOf(track->NeededTime())
                                                                   : QStringLiteral("--"));
    LabelAscentValue->setText(
        FormatText(LanguageText("Format_String_Meter"), {locale.toString(std::round(Path->GetTotalAscent()), 'f', 0)}));
    LabelDescentValue->setText(FormatText(LanguageText("Format_String_Meter"),
                                          {locale.toString(std::round(Path->GetTotalDescent()), 'f', 0)}));
}

void TFrameGpxManager::FocusChanging(TGpxTreeRow* OldRow, TGpxTreeRow* NewRow) {
    if (NewRow != OldRow)
        ResetDetails();
    if (NewRow && NewRow != OldRow && Selection().Rows().size() <= 1) {
        const TWaitCursor wait;
        switch (NewRow->Kind) {
        case TGpxTreeRow::rkFile:
            LoadFileDetails(NewRow);
            MemoDescription->setPlainText(NewRow->File ? NewRow->File->Description() : QString());
            break;
        case TGpxTreeRow::rkTrack:
            // The charts take the points only once they are all in; until then they show their axes.
            if (FElevationProfile)
                FElevationProfile->DrawElevationProfile(NewRow->Track, PanelElevationProfile);
            if (FVelocityProfile)
                FVelocityProfile->DrawVelocityProfile(NewRow->Track, PanelVelocityProfile);
            ShowPathDetails(NewRow->Track, true);
            break;
        case TGpxTreeRow::rkRoute:
            ShowPathDetails(NewRow->Route, false);
            break;
        case TGpxTreeRow::rkWayPoints:
        case TGpxTreeRow::rkGeocaches:
            MarkRow(NewRow);
            break;
        }
    }
    UpdateActions();
    StateChanged();
}

bool TFrameGpxManager::Expanding(TGpxTreeRow* Row) {
    if (!Row)
        return false;
    // No detail load while a transfer may free the file under it.
    // The selection stays the user's: opening a file's rows chooses nothing.
    if (Row->Kind == TGpxTreeRow::rkFile && !FTransferRunning) {
        ClearMarks();
        FProgressController.reset();
        LoadFileDetails(Row);
    }
    return true;
}

void TFrameGpxManager::LoadFileDetails(TGpxTreeRow* Row) {
    TGpxFile* file = Row->File;
    if (!file)
        return;
    if (file->WayPointsLoaded()) {
        KillLoadTrackDetailThread();
        MarkRow(Row);
    } else if (file->WayPointsLoading()) {
        MarkRow(Row);
    } else {
        file->SetWayPointsLoading(true);
        StartLoadTrackDetailThread(file);
    }
}

void TFrameGpxManager::StartLoadTrackDetailThread(TGpxFile* File) {
    KillLoadTrackDetailThread();
    if (TGpxTreeRow* row = RowOfFile(File)) {
        // Marked but left selected: its first percent takes it out of the selection until the end.
        row->ProgressMark = true;
        row->ProgressPercent = 0;
        FModel->RowChanged(row);
    }
    FProgressPartitionCount = std::max<int>(1, static_cast<int>(File->Tracks().size() + File->Routes().size()));
    FProgressController = std::make_unique<TProgressController>(this, static_cast<uint32_t>(FProgressPartitionCount));

    auto thread = std::make_shared<TLoadGpxFileDetailsThread>();
    thread->Lock();
    thread->SetGpxFile(File);
    thread->SetOnTerminate(
        [this](TWorkerThread* Sender) { DetailThreadTerminated(static_cast<TLoadGpxFileDetailsThread*>(Sender)); });
    thread->SetOnTrackProgress(this);
    thread->SetOnNotifyFinishedTrack([this](TLoadGpxFileDetailsThread*) {
        if (FProgressController)
            FProgressController->NextPartition();
    });
    thread->SetOnNotifyNextTrack([this](TGeoPath* Sender) {
        auto* track = dynamic_cast<TTrack*>(Sender);
        if (!track)
            return;
        // Without a device no speeds are known: the largest double makes the durations 0.
        const bool device = FDevice.HasDevice();
        track->SetSpeedPedestrian(device ? FCurrentSpeedProfilePedestrianKmH : DBL_MAX);
        track->SetSpeedCyclist(device ? FCurrentSpeedProfileCyclistKmH : DBL_MAX);
    });
    thread->SetOnNotifyFinishedFile([](TLoadGpxFileDetailsThread* Sender) {
        if (TGpxFile* file = Sender->GpxFile()) {
            if (!Sender->Aborted())
                file->SetWayPointsLoaded(true);
            file->SetWayPointsLoading(false);
        }
    });
    thread->UnLock();
    FLoadDetailsThread = thread;
    thread->Start();
}

void TFrameGpxManager::DetailThreadTerminated(TLoadGpxFileDetailsThread* Thread) {
    Thread->Lock();
    ClearMarks();
    FProgressController.reset();
    const bool detailsIn = !Thread->Aborted();
    if (detailsIn) {
        if (Thread->OnNotifyFinishedFile())
            Thread->OnNotifyFinishedFile()(Thread);
    } else if (TGpxFile* file = Thread->GpxFile()) {
        // An aborted load leaves the file as before it began, so a later selection loads it again.
        file->SetWayPointsLoading(false);
    }
    Thread->UnLock();
    if (detailsIn)
        ReturnRowAwayForBar();
    else
        FRowAwayForBar = nullptr;
}

void TFrameGpxManager::KillLoadTrackDetailThread() {
    const std::shared_ptr<TLoadGpxFileDetailsThread> thread = FLoadDetailsThread;
    if (!thread)
        return;
    // A load stopped from outside puts nothing back, even when it had just read everything: what
    // stops it (a relist, a file that goes, the frame's end, another load) decides the selection.
    FRowAwayForBar = nullptr;
    thread->Lock();
    thread->Terminate();
    thread->WaitFor();
    thread->UnLock();
    if (FLoadDetailsThread == thread)
        FLoadDetailsThread.reset();
}

void TFrameGpxManager::LoadSpeedProfiles() {
    const std::shared_ptr<TProductConfiguration> configuration =
        FDevice.HasDevice() ? FDevice.ProductConfiguration() : nullptr;
    double pedestrian = 0, cyclist = 0;
    if (configuration && configuration->GetGpxSpeedProfiles(pedestrian, cyclist)) {
        FCurrentSpeedProfilePedestrianKmH = pedestrian;
        FCurrentSpeedProfileCyclistKmH = cyclist;
    }
}
