#pragma once
#include <cstdint>
#include <initializer_list>

// Where copies of catalogue items are, may go, or were found. Ordinals are stable: sets are bit
// sets over them and some values are stored.

// Where a copy of an item is: the connected device (flash or its SD card), a zip on a CD/DVD, a zip
// in a PC folder, a download address, an SD card in a card reader of the PC, a shop page.
enum TMediumTypeLocation { mtlPDA, mtlCDROM, mtlHDD, mtlWeb, mtlExtSD, mtlShop };

enum TStorage { stSDCard, stInternalFlash, stAnywhere, stAsSoftware };
enum TInstallationStorage { isSDCard, isInternalFlash, isAnywhere, isAsSoftware };
enum TInstallationLocation { ilNone, ilInternalFlash, ilSDCard, ilExternalSDCard };
enum TAvailableOn { aoPNDFlash, aoPNDStorageCard, aoPC, aoDisk, aoInternet, aoPCStorageCard };
enum TUpdateAvailableOn { uaNewPC, uaNewDisk, uaNewInternet };
enum TMapType { mtUnknown, mtMajorRoads, mtDetails, mtASR };
enum TPOISource { psMirt, psKML, psUnknown };
enum TPOIType { ptRegularPOI };

// A small bit set over one of the enumerations above.
template <typename E> class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> values) {
        for (E v : values)
            include(v);
    }
    constexpr void include(E v) { FBits |= bit(v); }
    constexpr void exclude(E v) { FBits &= ~bit(v); }
    [[nodiscard]] constexpr bool contains(E v) const { return (FBits & bit(v)) != 0; }
    [[nodiscard]] constexpr bool empty() const { return FBits == 0; }
    [[nodiscard]] constexpr uint32_t bits() const { return FBits; }
    constexpr bool operator==(const TEnumSet&) const = default;
    constexpr TEnumSet operator+(TEnumSet o) const { return fromBits(FBits | o.FBits); }
    constexpr TEnumSet operator*(TEnumSet o) const { return fromBits(FBits & o.FBits); }
    constexpr TEnumSet operator-(TEnumSet o) const { return fromBits(FBits & ~o.FBits); }
    static constexpr TEnumSet fromBits(uint32_t b) {
        TEnumSet s;
        s.FBits = b;
        return s;
    }

private:
    static constexpr uint32_t bit(E v) { return 1u << static_cast<unsigned>(v); }
    uint32_t FBits = 0;
};

using TInstallationLocationSet = TEnumSet<TInstallationLocation>;
using TUpdateAvailableOnSet = TEnumSet<TUpdateAvailableOn>;
