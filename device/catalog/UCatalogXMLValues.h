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
// A decimal byte count bounded as BoundedAnnouncedSize (UControllers.h) says: 0 when missing, not
// a number or negative, MaxDeclaredZipBytes when larger.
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
template <typename TValue, size_t Slots = 128> class TRecentTexts {
public:
    // The value kept for Utf8, else Make(Utf8), kept when the text is short.
    template <typename TMake> TValue Get(const char* Utf8, TMake Make) {
        size_t hash = Seed;
        size_t size = 0;
        for (; Utf8[size]; ++size)
            hash = Step(hash, Utf8[size]);
        return Find(Utf8, size, hash, [&] { return Make(Utf8); });
    }
    // The value kept for the Size bytes at Key (which may hold NUL bytes: several texts one after
    // another, each with its end), else Make(), kept when the key is short.
    template <typename TMake> TValue GetBytes(const char* Key, size_t Size, TMake Make) {
        size_t hash = Seed;
        for (size_t i = 0; i < Size; ++i)
            hash = Step(hash, Key[i]);
        return Find(Key, Size, hash, Make);
    }
    // The longest key kept.
    static constexpr size_t LongestKept = 47;

private:
    static constexpr size_t Seed = 2166136261u;
    static size_t Step(size_t Hash, char Byte) { return (Hash ^ static_cast<unsigned char>(Byte)) * 16777619u; }
    template <typename TMake> TValue Find(const char* Key, size_t Size, size_t Hash, TMake Make) {
        TSlot& slot = FSlots[Hash % Slots];
        if (slot.Size == Size && std::memcmp(slot.Text, Key, Size) == 0)
            return slot.Value;
        TValue value = Make();
        if (Size <= LongestKept) {
            std::memcpy(slot.Text, Key, Size);
            slot.Size = Size;
            slot.Value = value;
        }
        return value;
    }

    struct TSlot {
        char Text[LongestKept + 1];
        // Of the text kept; an empty slot's size matches no text.
        size_t Size = size_t(-1);
        TValue Value;
    };
    TSlot FSlots[Slots];
};
} // namespace CatalogXML
