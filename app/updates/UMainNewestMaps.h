#pragma once
#include "app/core/UMainPresenterContext.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class TMainJobEvents;
class IMainPresenterCore;
class TMessageForm;
class TNewestMaps;

// The main presenter's newest-maps offer, the upload of the device's map reports, and what it does
// when the computer goes to sleep and wakes up again.
//
// The offer object lives from the offer until the last of its downloads has ended; the identifiers
// of the items still being downloaded are listed here. Everything runs on the
// user-interface thread.
class TMainNewestMaps : public INewestMapsAndReports {
public:
    // Makes the resume message's timer: an object that calls OnTimeout once, Milliseconds after it
    // was made, unless it is deleted first. Tests hand in one they fire themselves.
    using TResumeTimerFactory = std::function<QObject*(int Milliseconds, std::function<void()> OnTimeout)>;
    static constexpr int ResumeMessageMilliseconds = 10000;

    TMainNewestMaps(IMainPresenterCore& Core, TMainPresenterContext& Context, TMainJobEvents& JobEvents);
    ~TMainNewestMaps() override;
    TMainNewestMaps(const TMainNewestMaps&) = delete;
    TMainNewestMaps& operator=(const TMainNewestMaps&) = delete;

    // INewestMapsAndReports
    void UploadMapReports() override;
    void CloseResumeMessage() override;
    void Release() override;
    void NewestMapsDownloadFinished(TAbstractCatalogItem* Item, int LastError) override;
    void OfferNewestMaps() override;
    void ShowNewestMapsResult(int Code) override;
    void APMSuspendDetected() override;
    void APMResumeDetected() override;
    void ShowResumeMessage() override;

    // Queues one download job per item of the offer; false when the device or its product changed
    // since the offer (nothing is queued then).
    bool DownloadNewestMaps();
    // The bookkeeping of one ended download: true when it was the last listed one.
    bool CountNewestMapDownload(TAbstractCatalogItem* Item, int Code);
    void UploadMapReportsFor(const QString& SubPath);

    [[nodiscard]] TNewestMaps* NewestMaps() const { return FNewestMaps.get(); }
    // The identifiers of the offer's items still being downloaded (tests arrange it directly).
    [[nodiscard]] QStringList& ItemsToDownload() { return *FNewestMapsItemsToDownload; }
    [[nodiscard]] TMessageForm* ResumeForm() const;
    [[nodiscard]] QObject* ResumeTimer() const { return FResumeTimer; }
    void SetResumeTimerFactory(TResumeTimerFactory Factory) { FResumeTimerFactory = std::move(Factory); }

private:
    // Jobs of the last offer's listed items are still queued.
    [[nodiscard]] bool OfferStillDownloading() const;
    // Frees the offer object; the lock is taken and let go first, so no one still holds it.
    void FreeNewestMaps();

    IMainPresenterCore& FCore;
    TMainPresenterContext& FContext;
    TMainJobEvents& FJobEvents;
    std::unique_ptr<TNewestMaps> FNewestMaps;
    // Made with this part, freed by Release.
    std::unique_ptr<QStringList> FNewestMapsItemsToDownload;
    // The product the offer was made for, to find it again after the consent question.
    QString FOfferedProductID;
    QPointer<TMessageForm> FResumeForm;
    QPointer<QObject> FResumeTimer;
    TResumeTimerFactory FResumeTimerFactory;
    // Runs the device panel's refresh after a suspend, once the notice's handler has returned.
    QTimer FSuspendRefresh;
};
