#pragma once
#include "platform/DateTime.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

// A file the program must read is missing or unreadable.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The identity file "DeviceInfo.txt" in the root of a device's drive: a first line ";Sig:" with the
// signature in hexadecimal, then the section [DeviceInfo] in Windows-1252. Read once when created;
// the values never change afterwards, so it may be read from any thread.
class TDeviceInfo {
public:
    // A real identity file is a few hundred bytes: a signature line and five short values. One
    // larger than this is no identity file (it reads as one without values and never verifies),
    // and is never read further than this.
    static constexpr qint64 MaxFileBytes = 64 * 1024;

    // Raises EInOutError "[TDeviceInfo.Create] file DeviceInfo.txt not found" when the file is
    // missing (or cannot be read).
    explicit TDeviceInfo(const QString& DeviceInfoFile);
    // Reads Bytes as the content of DeviceInfoFile (the bytes a signature check has just seen).
    TDeviceInfo(const QString& DeviceInfoFile, const QByteArray& Bytes);

    [[nodiscard]] QString DeviceInfoFile() const { return FDeviceInfoFile; }
    [[nodiscard]] QString GetHardwareIdentifier() const { return FHardwareIdentifier; }
    [[nodiscard]] QString GetBootImageString() const { return FBootImageString; }
    // As written on the device: it is no plain name until the path helper has checked it.
    [[nodiscard]] QString GetSerialNumber() const { return FSerialNumber; }
    [[nodiscard]] QString GetUUIDString() const { return FUUIDString; }
    // Read with the user's regional short date format; 0 when absent or not a date.
    [[nodiscard]] TDateTime GetFirstUsageDate() const { return FFirstUsageDate; }
    // The signature text of the first line without ";Sig:".
    [[nodiscard]] QString GetSignature() const { return FSignature; }
    // One byte per pair of hexadecimal digits (an odd last digit is ignored); empty when the text
    // holds anything but hexadecimal digits, so such a file never verifies.
    [[nodiscard]] QByteArray GetRSASignature() const;

private:
    void read(const QByteArray& Bytes);

    QString FDeviceInfoFile;
    QString FHardwareIdentifier;
    QString FSignature;
    QString FBootImageString;
    QString FSerialNumber;
    QString FUUIDString;
    TDateTime FFirstUsageDate = 0;
};
