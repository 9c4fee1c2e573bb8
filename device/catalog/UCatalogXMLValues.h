#pragma once
#include "foundation/UXMLHelper.h"

#include <QString>
#include <cstring>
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

// Short texts decoded lately and their decoded forms, a few kept, the later replacing the earlier
// where they meet. Catalogue items share many texts (the templates they name, their version):
// items then share one string each rather than decoding and allocating their own. Used by one
// thread (each keeps its own).
template <typename TValue> class TRecentTexts {
public:
    // The value kept for Utf8, else Make(Utf8), kept when the text is short.
    template <typename TMake> TValue Get(const char* Utf8, TMake Make) {
        size_t hash = 2166136261u;
        size_t size = 0;
        for (; Utf8[size]; ++size)
            hash = (hash ^ static_cast<unsigned char>(Utf8[size])) * 16777619u;
        TSlot& slot = FSlots[hash % Slots];
        if (slot.Size == size && std::memcmp(slot.Text, Utf8, size) == 0)
            return slot.Value;
        TValue value = Make(Utf8);
        if (size < sizeof(slot.Text)) {
            std::memcpy(slot.Text, Utf8, size);
            slot.Size = size;
            slot.Value = value;
        }
        return value;
    }

private:
    static constexpr size_t Slots = 128;
    struct TSlot {
        char Text[48];
        // Of the text kept; an empty slot's size matches no text.
        size_t Size = size_t(-1);
        TValue Value;
    };
    TSlot FSlots[Slots];
};
} // namespace CatalogXML
