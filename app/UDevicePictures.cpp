#include "app/UDevicePictures.h"

#include "device/catalog/UProduct.h"
#include "foundation/UInternetInterface.h"
#include "foundation/UWebServices.h"
#include "platform/PlainName.h"

#include <QDir>
#include <QFileInfo>

QImage LoadCachedPicture(const QString& URL, const QString& FileName) {
    if (!QFileInfo(FileName).isFile()) {
        if (!QDir().mkpath(QFileInfo(FileName).absolutePath()))
            return {};
        int error = 0;
        if (!DownloadFileFromURL(URL, FileName, nullptr, error))
            return {};
    }
    return QImage(FileName, "PNG");
}

QImage GetDeviceImage(const QString& ProductID, const TProduct* Product, const TDevicePictureFolders& Folders) {
    if (ProductID == QLatin1String("n/a")) {
        // The program folder is read-only: the shipped picture is used where it is, and only a
        // missing one is fetched, outside the cache, where no product identifier can name it.
        const QString shipped = Folders.Graphics + QStringLiteral("nodevice.png");
        if (QFileInfo(shipped).isFile())
            return QImage(shipped, "PNG");
        if (Folders.LocalAppData.isEmpty())
            return {};
        return LoadCachedPicture(WebServices::NoDevicePictureURL(),
                                 Folders.LocalAppData + QStringLiteral("graphics/nodevice.png"));
    }
    if (Product == nullptr || Product->ProductID() != ProductID)
        return {};
    // The identifier is catalogue text: only a plain name becomes a file name.
    if (!isPlainName(ProductID) || Folders.LocalAppData.isEmpty())
        return {};
    return LoadCachedPicture(WebServices::DevicePictureURL(ProductID),
                             Folders.LocalAppData + QStringLiteral("DeviceImg/") + ProductID + QStringLiteral(".png"));
}
