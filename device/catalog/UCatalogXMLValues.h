#pragma once
#include "foundation/UXMLHelper.h"

#include <QString>
#include <functional>

// Values of catalogue item elements. An odd value never stops a load: it reads as its default and
// a log line names the item and the reason.
namespace CatalogXML {
// A download address: an encrypted one is decrypted; one that is neither a plain address nor a
// valid encryption is dropped (empty).
[[nodiscard]] QString DownloadAddress(const QString& Text, const QString& ItemIdentifier);
// The same; the identifier is asked for only when the address is dropped.
[[nodiscard]] QString DownloadAddress(const QString& Text, const std::function<QString()>& ItemIdentifier);
// A decimal 64-bit byte count; 0 when missing, not a number or negative.
[[nodiscard]] qint64 Size(const QString& Text);
// The same of an element's text.
[[nodiscard]] qint64 Size(pugi::xml_node Element);
// A decimal integer; 0 when missing or not a number.
[[nodiscard]] int Integer(const QString& Text);
// The same of UTF-8 text (an attribute's value).
[[nodiscard]] int Integer(const char* Text);
// A Boolean attribute ("true"/"false" in any letter case, or a number); false when missing or not
// a Boolean.
[[nodiscard]] bool Flag(const TXMLNode& Node, const QString& Attribute, const QString& ItemIdentifier);
} // namespace CatalogXML
