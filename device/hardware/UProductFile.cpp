/*
 * Encrypts the product identifier with the serial number as password, and decrypts it back without
 * throwing.
 */
#include "device/hardware/UProductFile.h"

#include "foundation/UCryptography.h"

QByteArray ProductFile::Encode(const QString& ProductID, const QString& SerialNumber) {
    return TCryptography::EncryptW(ProductID, SerialNumber).toLatin1();
}

QString ProductFile::Decode(const QByteArray& Content, const QString& SerialNumber) {
    try {
        return TCryptography::DecryptW(QString::fromLatin1(Content.trimmed()), SerialNumber);
    } catch (const ECryptography&) {
        return {};
    }
}
