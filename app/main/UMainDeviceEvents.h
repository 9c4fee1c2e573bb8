#pragma once
#include "device/base/ULocations.h"
#include "device/hardware/UEventTypes.h"

#include <QImage>
#include <QString>
#include <deque>
#include <memory>

class IFileOperation;
class TDevicePictureFetcher;
class TProduct;
class TRemovableDrive;
class IMainPresenterCore;
class IPresenterMain;
class TMainActionFlags;
struct TMainPresenterContext;

// The share of a medium in use, 0 to 100: 100 - round(Free / Total * 100), halves to even; 0 for a
// medium without size.
[[nodiscard]] int UsedPercent(int64_t Total, int64_t Free);

// The main presenter's answers to device events and its device panel.
//
// Device events, media changes and the catalogue reload's events pass one queue: handling an event
// opens dialogs (the drive selection, the SD-card hint) whose event loops deliver the next events,
// and the next event must not tear down what the one in progress still uses. Whoever finds the
// queue idle handles the entries in order; an entry posted meanwhile waits its turn.
class TMainDeviceEvents {
public:
    TMainDeviceEvents(IMainPresenterCore& Core, IPresenterMain& Main, TMainActionFlags& Flags,
                      TMainPresenterContext& Context);
    ~TMainDeviceEvents();
    TMainDeviceEvents(const TMainDeviceEvents&) = delete;
    TMainDeviceEvents& operator=(const TMainDeviceEvents&) = delete;

    // The event with its drive, read from the subject at once.
    void PostDeviceEvent(TEventTypes EventType, QChar Drive);
    // A medium was added or removed (one entry stands for several in a row).
    void PostMediaChange();

    void UpdateUI(bool CheckPC, bool CheckExtSD, bool Forced);
    void SelectExternalSDCard();
    // Card (nullptr: none) becomes the current drive and shows as such: on the panel as
    // ShowCurrentCard shows it (or the panel hidden), and in the GPX manager's list when that is
    // another card than before; the current view is shown again.
    void MakeCardCurrent(TRemovableDrive* Card);
    void UpdateProductDisplay();
    void ShowSDCardPanel(bool Visible);
    void ClearSDCardPanel();
    // Marks the items recorded on one medium (identifiers the catalogue does not know are skipped).
    void AddInstalledItemsOfMedium(const QString& BasePath, IFileOperation& FileAccess,
                                   TMediumTypeLocation AvailableOn);
    void LoadKMLPOICatalogs();
    // The connected device's hardware identifier as last read; empty when none was read since the
    // start or the last suspend.
    [[nodiscard]] const QString& HardwareIdentifier() const { return FHardwareIdentifier; }
    void ForgetHardwareIdentifier() { FHardwareIdentifier.clear(); }
    // The picture as it lies in the cache; a missing one is fetched in the background and the panel
    // shows it when it has come.
    [[nodiscard]] QImage GetDeviceImage(const QString& ProductID);

private:
    struct TEntry {
        bool Media = false;
        TEventTypes Event = etUnknown;
        QChar Drive;
    };
    void Post(const TEntry& Entry);
    void Drain();
    void HandleDeviceEvent(TEventTypes EventType);
    void MediaChanged();
    // Steps of HandleDeviceEvent; false where the tail's first step is skipped.
    bool Connection();
    void Removal();
    void CardRemoved(bool Wait);
    void Tail(TEventTypes EventType, bool DeviceChanged, bool FullTail);
    void ShowSDCardUnsupportedHint();
    // Marks the items a prepared card records as lying on it.
    void MarkCardItems(TRemovableDrive& Card);
    // The current card on the panel: shown, its items marked, its bar enabled and filled (or the
    // panel cleared for a card without a capacity).
    void ShowCurrentCard(TRemovableDrive& Card);
    // The card's bar: enabled and filled with its usage, caption and free space (the panel cleared
    // for a card without a capacity).
    void ShowCardBar(const TRemovableDrive& Card);
    // The subject's device is still there and connected (after a step that may run an event loop).
    [[nodiscard]] bool DeviceStillThere() const;
    void Sleep(int Milliseconds) const;
    [[nodiscard]] QImage PictureOf(const QString& ProductID, const TProduct* Product);

    IMainPresenterCore& FCore;
    IPresenterMain& FMain;
    TMainActionFlags& FFlags;
    TMainPresenterContext& FContext;
    QString FHardwareIdentifier;
    std::deque<TEntry> FQueue;
    bool FDraining = false;
    std::unique_ptr<TDevicePictureFetcher> FPictures;
};
