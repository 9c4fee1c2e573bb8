#pragma once
#include "foundation/UInternetSettings.h"

#include <QImage>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class TProduct;
class TDevicePictureDownload;

// Where the device pictures are looked for and kept.
struct TDevicePictureFolders {
    // The program's pictures ("nodevice.png" ships there), ending in "/".
    QString Graphics;
    // The program's local application data folder ("<local application data>/Trekora/"), ending
    // in "/": the cache "DeviceImg/" and the fetched no-device picture "graphics/nodevice.png".
    QString LocalAppData;
};

// Where a picture is kept and from where it is fetched when it is missing.
struct TDevicePictureSource {
    QString URL;
    QString FileName;
    [[nodiscard]] bool IsEmpty() const { return FileName.isEmpty(); }
};

// The picture of a product, by the rules of GetDeviceImage; empty when the product has none.
// "n/a" with a shipped no-device picture gives that file and no address.
[[nodiscard]] TDevicePictureSource DevicePictureSource(const QString& ProductID, const TProduct* Product,
                                                       const TDevicePictureFolders& Folders);

// The picture of a product as it lies on this machine, never fetched: "n/a" is the no-device picture
// (the shipped one, else the one fetched earlier into the local data folder); any other identifier
// only when it is Product's and a plain name, cached in "DeviceImg/" under that name. Null when the
// file is missing or no PNG picture.
[[nodiscard]] QImage GetDeviceImage(const QString& ProductID, const TProduct* Product,
                                    const TDevicePictureFolders& Folders);

// The cached picture file decodes as the PNG picture it should be.
[[nodiscard]] bool IsUsableDevicePicture(const QString& FileName);

// A device picture may never be larger than this.
inline constexpr int64_t MaxDevicePictureBytes = 4 * 1024 * 1024;

// Fetches missing pictures into their cache files on threads of their own, so a slow or silent
// server never holds up the user-interface thread. A failed fetch leaves no file and is tried again
// at the next Fetch of that file. Arrived runs on the user-interface thread after each file that
// came. Destroying the fetcher stops the fetches still running and waits for them; Arrived is not
// called any more then. The downloads go through Internet. User-interface thread only.
class TDevicePictureFetcher {
public:
    TDevicePictureFetcher(TInternetServices Internet, std::function<void(const QString& FileName)> Arrived);
    ~TDevicePictureFetcher();
    TDevicePictureFetcher(const TDevicePictureFetcher&) = delete;
    TDevicePictureFetcher& operator=(const TDevicePictureFetcher&) = delete;

    // Starts fetching the picture unless a usable file of it exists, it has no address, or it is being
    // fetched. A file that does not decode is removed and fetched again.
    void Fetch(const TDevicePictureSource& Source);
    [[nodiscard]] bool IsFetching(const QString& FileName) const { return FRunning.count(FileName) > 0; }

private:
    void Finished(const QString& FileName, bool Arrived);

    TInternetServices FInternet;
    std::function<void(const QString& FileName)> FArrived;
    std::map<QString, std::shared_ptr<TDevicePictureDownload>> FRunning;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
