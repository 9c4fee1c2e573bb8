#pragma once
#include "foundation/UHttpTransfer.h"
#include "foundation/UInternetSettings.h"
#include "platform/DateTime.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class ICatalogController;
class IProgress;
class IProgressInfo;
class TAbstractCatalogItem;
class TCatalogItems;
class TFCParameter;
class TInternetInterface;
class TMapItem;
class TProduct;

// Where the newest local edition of the offered maps lies.
enum TNewestMapLocation { nlNotFound, nlFoundOnPDA, nlFoundOnPC };

// One download of the offer: the map group whose newest edition it carries and its address.
class TNewestMapItem {
public:
    TNewestMapItem(const QString& GroupRef, const QString& NewestMapsURL)
        : FGroupRef(GroupRef), FNewestMapsURL(NewestMapsURL) {}
    [[nodiscard]] QString GroupRef() const { return FGroupRef; }
    [[nodiscard]] QString NewestMapsURL() const { return FNewestMapsURL; }
    // The catalogue identifier of the package: the address's file name ("/" and "\" both end a
    // folder) without its extension; empty when that is no plain name (empty, "." or "..").
    [[nodiscard]] QString ItemIdentifier() const;

private:
    QString FGroupRef;
    QString FNewestMapsURL;
};

// Facts of the connected device kept with the offer; the presenter fills them.
struct TDeviceData {
    QString SerialNumber;
    QString OSVersion;
    QString InstalledSoftware;
    QString ProductID;
    TDateTime FirstUsageDate = 0;
    // Kept by NewerMapsAvailable.
    QString NewestMapVersion;
};

// The account the newest-maps server wants. It goes to the HTTP client of each request as basic
// authentication only: never into an address, a log or the user interface.
struct TNewestMapsAccount {
    QString LoginName;
    QString Password;
};

// Raised from the transfer's progress handler when the user cancels; the transfer then ends
// without data and the caller treats it as a silent stop.
class ENewestMapsAborted : public std::runtime_error {
public:
    ENewestMapsAborted() : std::runtime_error("Operation aborted") {}
};

// The newest edition of the connected product's maps as the catalogue offers it: the downloads of
// the product's newest-maps templates, whether they are newer than the maps on the device, an SD
// card, the PC or a CD, and how much there is to download. Read once at creation; later catalogue
// loads are not followed. The presenter holds Lock while it fills the device data and reads the
// offer; every other user takes it likewise.
class TNewestMaps {
public:
    using TCancelEvent = std::function<void(TNewestMaps* Sender)>;

    // Takes a counted reference to the controller's product (kept whole when the controller takes
    // another) and its item container (not owned), and loads the offer; a controller without a
    // product gives an empty offer. Settings: the download account; Internet: what the offer's
    // requests go through. The controller and the settings outlive the offer.
    TNewestMaps(const ICatalogController& CatalogController, const TFCParameter& Settings,
                const TInternetServices& Internet);
    ~TNewestMaps();
    TNewestMaps(const TNewestMaps&) = delete;
    TNewestMaps& operator=(const TNewestMaps&) = delete;

    void Lock() { FCS.lock(); }
    void Unlock() { FCS.unlock(); }
    void lock() { Lock(); }
    void unlock() { Unlock(); }

    // True when the offer is newer than the newest local edition of its groups (also when there is
    // none). NewestVersion: the newest version of the group looked at last; NewestVersionFoundOn:
    // where the newest local edition lies when it is current.
    bool NewerMapsAvailable(QString& NewestVersion, TNewestMapLocation& NewestVersionFoundOn);
    // Sum of the lengths the server announces for the offered addresses (HEAD, with the account),
    // each bounded as BoundedAnnouncedSize (UControllers.h) says and the sum saturating.
    // Complete (when given) is false when an address gave no length.
    [[nodiscard]] int64_t GetTotalDownloadSize(bool* Complete = nullptr);

    [[nodiscard]] const QList<TNewestMapItem>& NewestMapItems() const { return FNewestMapItems; }
    [[nodiscard]] TDeviceData& DeviceData() { return FDeviceData; }
    [[nodiscard]] QString NewestMapVersion() const { return FNewestMapVersion; }
    // For the HTTP client of each newest-map download.
    [[nodiscard]] TNewestMapsAccount Account() const { return {FLoginName, FPassword}; }

    void SetOnProgressEvent(IProgress* Progress) { FProgressEvent = Progress; }
    void SetOnProgressInfo(IProgressInfo* ProgressInfo) { FProgressInfo = ProgressInfo; }
    void SetOnCancelEvent(TCancelEvent Event) { FCancelEvent = std::move(Event); }

    // The transfer handlers of the offer's HTTP client (reads only; writes are ignored): 0 % at the
    // start, 99 × bytes ÷ expected size at most 99 % on the way, 99 % at the end. False when the
    // progress sink asked to cancel.
    bool WorkBegin(TWorkMode Mode, int64_t WorkCountMax);
    bool Work(TWorkMode Mode, int64_t WorkCount);
    bool WorkEnd(TWorkMode Mode);

private:
    void LoadNewestMapItems();
    [[nodiscard]] bool Report(uint8_t PercentDone);
    [[nodiscard]] QList<TMapItem*> MapItems() const;
    [[nodiscard]] bool IsCompatible(const TAbstractCatalogItem* Item) const;
    // The offered groups' maps that lie on the device, an SD card, the PC and a CD, in that order.
    [[nodiscard]] QList<TMapItem*> LocalMapItems(const QList<TMapItem*>& Maps) const;
    // The newest display version of Map's group (exact group, same map type, compatible).
    [[nodiscard]] QString NewestVersionOfGroup(const TMapItem* Map, const QList<TMapItem*>& Maps) const;

    std::recursive_mutex FCS;
    std::unique_ptr<TInternetInterface> FInternetInterface;
    QString FLoginName;
    QString FPassword;
    QString FNewestMapVersion;
    IProgress* FProgressEvent = nullptr;
    IProgressInfo* FProgressInfo = nullptr;
    TCancelEvent FCancelEvent;
    bool FAborted = false;
    int64_t FWorkCountMax = 1;
    int FFileCount = 0;
    int FFileCountMax = 0;
    TDeviceData FDeviceData;
    std::shared_ptr<const TProduct> FProduct;
    TCatalogItems* FAvailableItems = nullptr;
    const ICatalogController& FCatalogController;
    QList<TNewestMapItem> FNewestMapItems;
};
