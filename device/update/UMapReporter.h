#pragma once
#include "foundation/UInternetErrors.h"
#include "foundation/UInternetInterface.h"
#include "platform/WinErrors.h"

#include <QString>
#include <QStringList>

class IStateSubject;

// Uploads the map-report files the navigation software left on the connected device (and its
// "crash.log") to the maker's report service, deleting each from the device once the service has
// accepted it. A file that cannot be read or is not accepted stays on the device for the next
// connection. Only files inside the device's flash are read or deleted; links are never followed.
// Runs on the calling thread; each post blocks it, at most for the bounded request time-outs.
class TMapReporter {
public:
    // Result codes besides 0 and the HTTP status of a refused post: what each shared code means here.
    static constexpr int NoDevice = WinError::AccessDenied; // no connected device
    // The report folder is unknown, missing or not on the device.
    static constexpr int NoReportFolder = WinError::PathNotFound;
    static constexpr int NoDeviceObject = WinError::InvalidDrive;   // the device object is gone
    static constexpr int ReadFailed = WinError::ReadFault;          // a file could not be read from the device
    static constexpr int NoAnswer = InternetError::WSANotConnected; // the post got no answer at all (no connection)

    // StateSubject: holds the device object (it outlives the reporter); SoftwarePath: the device's
    // software folder; PCTempDir: where the local copies go; Internet: what the posts go through. Loads the device's
    // map-report configuration from the software folder when there is a device object.
    TMapReporter(const IStateSubject& StateSubject, const QString& SoftwarePath, const QString& PCTempDir,
                 TInternetServices Internet);

    // Told once per run of failed connections.
    void SetOnConnectionFailed(TNotifyEvent Event) { FOnConnectionFailed = std::move(Event); }

    // Uploads every report file, then "crash.log": 0, or the last non-zero result of a file.
    [[nodiscard]] int UploadMapReporterData();

private:
    [[nodiscard]] int CollectFiles(QStringList& Files) const;
    [[nodiscard]] int UploadFile(const QString& FileName) const;
    [[nodiscard]] QString CrashLog() const;

    const IStateSubject& FStateSubject;
    QString FSoftwarePath;
    QString FTempDir;
    TInternetServices FInternet;
    TNotifyEvent FOnConnectionFailed;
};
