#pragma once
#include <QByteArray>
#include <QString>

// "MirtIdentifiers\Product.DLL" on the device's flash names the product the device was sold as.
// Its content is the product identifier encrypted as stored texts are (Base64 of seed, ciphertext
// and MAC), with the device's serial number as the password, so a copy taken from another device
// does not decrypt. Written by the maker's tools (and the demo tool), only read by the program.
namespace ProductFile {
constexpr auto FolderName = "MirtIdentifiers";
constexpr auto FileName = "Product.DLL";
// Path of the file below the flash root, as device paths are written.
constexpr auto RelativePath = "MirtIdentifiers\\Product.DLL";
// The content is some hundred bytes (a short identifier, encrypted and in Base64); a file larger
// than this names no product and is never read further.
constexpr qint64 MaxBytes = 64 * 1024;

[[nodiscard]] QByteArray Encode(const QString& ProductID, const QString& SerialNumber);
// The product identifier, or empty when the content does not decrypt with that serial number.
// Surrounding white space (a line end added by an editor) is ignored.
[[nodiscard]] QString Decode(const QByteArray& Content, const QString& SerialNumber);
} // namespace ProductFile
