#include "app/main/UDevicePictures.h"

#include "device/catalog/UProduct.h"
#include "foundation/UGuiInterfaces.h"
#include "foundation/UInternetInterface.h"
#include "foundation/UWebServices.h"
#include "platform/PlainName.h"
#include "platform/UWorkerThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TDevicePictureSource DevicePictureSource(const QString& ProductID, const TProduct* Product,
                                         const TDevicePictureFolders& Folders) {
    if (ProductID == QLatin1String("n/a")) {
        // The program folder is read-only: the shipped picture is used where it is, and only a
        // missing one is fetched, outside the cache, where no product identifier can name it.
        const QString shipped = Folders.Graphics + QStringLiteral("nodevice.png");
        if (QFileInfo(shipped).isFile())
            return {QString(), shipped};
        if (Folders.LocalAppData.isEmpty())
            return {};
        return {WebServices::NoDevicePictureURL(), Folders.LocalAppData + QStringLiteral("graphics/nodevice.png")};
    }
    if (Product == nullptr || Product->ProductID() != ProductID)
        return {};
    // The identifier is catalogue text: only a plain name becomes a file name.
    if (!isPlainName(ProductID) || Folders.LocalAppData.isEmpty())
        return {};
    return {WebServices::DevicePictureURL(ProductID),
            Folders.LocalAppData + QStringLiteral("DeviceImg/") + ProductID + QStringLiteral(".png")};
}

bool IsUsableDevicePicture(const QString& FileName) {
    return !QImage(FileName, "PNG").isNull();
}

QImage GetDeviceImage(const QString& ProductID, const TProduct* Product, const TDevicePictureFolders& Folders) {
    const TDevicePictureSource source = DevicePictureSource(ProductID, Product, Folders);
    if (source.IsEmpty() || !QFileInfo(source.FileName).isFile())
        return {};
    return QImage(source.FileName, "PNG");
}

// One picture's download. It stops within a moment when terminated, also while the server is silent.
class TDevicePictureDownload final : public TWorkerThread, private IProgress {
public:
    TDevicePictureDownload(TInternetServices Internet, TDevicePictureSource Source)
        : FInternet(std::move(Internet)), FSource(std::move(Source)) {}
    [[nodiscard]] bool Arrived() const { return FArrived; }

protected:
    void Execute() override {
        NameCurrentThread("picture");
        if (!QDir().mkpath(QFileInfo(FSource.FileName).absolutePath()))
            return;
        int error = 0;
        FArrived =
            DownloadFileFromURL(FInternet, FSource.URL, FSource.FileName, this, error, {}, MaxDevicePictureBytes) &&
            !Terminated();
        // An error page sent as 200, or a cut-off picture, is not kept as the picture.
        if (FArrived && !IsUsableDevicePicture(FSource.FileName)) {
            QFile::remove(FSource.FileName);
            FArrived = false;
        }
    }

private:
    void SetProgress(uint8_t, bool& Aborted) override { Aborted = Terminated(); }
    void NextPartition() override {}

    TInternetServices FInternet;
    TDevicePictureSource FSource;
    bool FArrived = false;
};

TDevicePictureFetcher::TDevicePictureFetcher(TInternetServices Internet,
                                             std::function<void(const QString& FileName)> Arrived)
    : FInternet(std::move(Internet)), FArrived(std::move(Arrived)) {}

TDevicePictureFetcher::~TDevicePictureFetcher() {
    // The end handlers that still run while we wait find the fetcher gone.
    *FAlive = false;
    std::map<QString, std::shared_ptr<TDevicePictureDownload>> running;
    running.swap(FRunning);
    for (const auto& [file, download] : running)
        download->Terminate();
    for (const auto& [file, download] : running)
        download->WaitFor();
}

void TDevicePictureFetcher::Fetch(const TDevicePictureSource& Source) {
    if (Source.IsEmpty() || Source.URL.isEmpty() || IsFetching(Source.FileName))
        return;
    if (QFileInfo::exists(Source.FileName)) {
        if (IsUsableDevicePicture(Source.FileName))
            return;
        // A damaged copy would stay for good: it goes, and the picture is fetched again.
        QFile::remove(Source.FileName);
    }
    auto download = std::make_shared<TDevicePictureDownload>(FInternet, Source);
    const QString file = Source.FileName;
    download->SetOnTerminate([this, alive = std::weak_ptr<bool>(FAlive), file](TWorkerThread* Sender) {
        const std::shared_ptr<bool> living = alive.lock();
        if (living && *living)
            Finished(file, static_cast<TDevicePictureDownload*>(Sender)->Arrived());
    });
    FRunning.emplace(file, download);
    download->Start();
}

void TDevicePictureFetcher::Finished(const QString& FileName, bool Arrived) {
    FRunning.erase(FileName);
    if (Arrived && FArrived)
        FArrived(FileName);
}
