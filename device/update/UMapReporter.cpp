#include "device/update/UMapReporter.h"

#include "device/hardware/UHardware.h"
#include "device/hardware/UStateSubjectIntf.h"
#include "foundation/UFileRoutines.h"
#include "foundation/UWebServices.h"
#include "platform/UDirListing.h"
#include "platform/UPaths.h"
#include "platform/WinErrors.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString CrashLogName = QStringLiteral("crash.log");

// Path, with every link resolved, is the flash root or lies below it; a report folder or software
// folder reached through a link may lead anywhere on the PC.
bool onFlash(const TDevice& device, const QString& path) {
    const QString flash = QFileInfo(device.GetInternalFlashPath()).canonicalFilePath();
    const QString real = QFileInfo(path).canonicalFilePath();
    return !flash.isEmpty() && !real.isEmpty() && (real == flash || Paths::isStrictlyInside(real, flash));
}

} // namespace

TMapReporter::TMapReporter(const IStateSubject& StateSubject, const QString& SoftwarePath, const QString& PCTempDir,
                           TInternetServices Internet)
    : FStateSubject(StateSubject),
      FSoftwarePath(SoftwarePath.isEmpty() ? QString() : Paths::includeTrailingDelimiter(SoftwarePath)),
      FTempDir(Paths::includeTrailingDelimiter(PCTempDir)), FInternet(std::move(Internet)) {
    if (const auto device = FStateSubject.Device())
        if (const auto configuration = device->GetProductConfiguration())
            configuration->LoadMapReporterConfig(FSoftwarePath);
}

QString TMapReporter::CrashLog() const {
    return FSoftwarePath.isEmpty() ? QString() : FSoftwarePath + CrashLogName;
}

int TMapReporter::CollectFiles(QStringList& Files) const {
    const auto device = FStateSubject.Device();
    if (!device || !device->IsConnected())
        return NoDevice;
    QString folder;
    if (const auto configuration = device->GetProductConfiguration())
        (void)configuration->GetReportPath(folder);
    if (folder.isEmpty() || !device->DirectoryExists(folder) || !onFlash(*device, folder))
        return NoReportFolder;
    // Regular files only: a link in the folder is neither uploaded nor deleted.
    FindFiles(folder, QStringLiteral("*.*"), Files, false);
    const QString crashLog = CrashLog();
    if (!crashLog.isEmpty() && device->FileExists(crashLog) && EntryKindOf(crashLog) == TEntryKind::ekFile &&
        onFlash(*device, crashLog))
        Files << crashLog;
    return WinError::Success;
}

int TMapReporter::UploadFile(const QString& FileName) const {
    const auto device = FStateSubject.Device();
    if (!device)
        return NoDeviceObject;
    QString localName = Paths::fileNameOf(FileName);
    if (FileName == CrashLog())
        localName += QStringLiteral(".csv");
    const QString local = FTempDir + localName;

    int result = WinError::Success;
    {
        QFile copy(local);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || !device->ReadFileToStream(FileName, copy))
            result = ReadFailed;
    }
    if (result == WinError::Success) {
        TInternetInterface client(FInternet);
        // The post blocks the calling thread (the user-interface thread at start): it must end even
        // when the service accepts the connection and never answers.
        client.BoundRequestTime();
        client.OnConnectionFailed = FOnConnectionFailed;
        const TMultiPartFormData form = WebServices::MapReportForm(local);
        try {
            if (!client.PostData(WebServices::MapReportURL(), &form, nullptr)) {
                // Without any answer the report must stay on the device: never 0 here.
                const int status = client.GetResponseData().ResponseCode;
                result = status != 0 ? status : NoAnswer;
            }
        } catch (const EInternetError&) {
            result = NoAnswer;
        }
    }
    if (result == WinError::Success)
        (void)device->DeleteFile(FileName);
    QFile::remove(local);
    return result;
}

int TMapReporter::UploadMapReporterData() {
    QStringList files;
    if (const int collected = CollectFiles(files); collected != WinError::Success)
        return collected;
    int result = WinError::Success;
    for (const QString& file : files)
        if (const int uploaded = UploadFile(file); uploaded != WinError::Success)
            result = uploaded;
    return result;
}
