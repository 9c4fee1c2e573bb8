#pragma once
#include "foundation/UXMLHelper.h"

#include <QString>

// Values of catalogue item elements. An odd value never stops a load: it reads as its default and
// a log line names the item and the reason.
namespace CatalogXML {
// A download address: an encrypted one is decrypted; one that is neither a plain address nor a
// valid encryption is dropped (empty).
[[nodiscard]] QString DownloadAddress(const QString& Text, const QString& ItemIdentifier);
// A decimal 64-bit byte count; 0 when missing, not a number or negative.
[[nodiscard]] qint64 Size(const QString& Text);
// A decimal integer; 0 when missing or not a number.
[[nodiscard]] int Integer(const QString& Text);
// A Boolean attribute ("true"/"false" in any letter case, or a number); false when missing or not
// a Boolean.
[[nodiscard]] bool Flag(const TXMLNode& Node, const QString& Attribute, const QString& ItemIdentifier);
} // namespace CatalogXML
