#pragma once
#include <QImage>
#include <QString>

class TProduct;

// Where the device pictures are looked for and kept.
struct TDevicePictureFolders {
    // The program's pictures ("nodevice.png" ships there), ending in "/".
    QString Graphics;
    // The program's local application data folder ("<local application data>/Trekora/"), ending
    // in "/": the cache "DeviceImg/" and the fetched no-device picture "graphics/nodevice.png".
    QString LocalAppData;
};

// The PNG picture in FileName; when the file is missing it is fetched from URL first (a failed
// download leaves no file). Null when there is neither or the file is no PNG picture. A cached
// file is never fetched again.
[[nodiscard]] QImage LoadCachedPicture(const QString& URL, const QString& FileName);

// The picture of a product: "n/a" is the no-device picture (the shipped one, else fetched once into
// the local data folder); any other identifier only when it is Product's and a plain name, cached
// in "DeviceImg/" under that name. Null otherwise.
[[nodiscard]] QImage GetDeviceImage(const QString& ProductID, const TProduct* Product,
                                    const TDevicePictureFolders& Folders);
