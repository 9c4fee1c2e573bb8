#pragma once
#include <QIODevice>
#include <QString>

// Writes synthetic catalogues in the format of "Cat5.xml", for load tests, benchmarks and the demo.
//
// A catalogue of N items holds exactly N item identifiers, of every kind in a fixed rotation:
// maps (two in five with an ASR companion), POI packages, tours, announcers, components (some
// variable), software versions with patches, and stand-alone OS updates. Every item names one or two
// templates of its kind; the templates cover overlapping ranges of the software versions (some with
// no upper or no lower bound, one identifier given twice). Products (each running its share of the
// software and components and excluding a few maps), one device model per product, install-target
// sets and newest-maps templates complete it. The output depends on N and the options alone; the
// default options give the usual catalogue.
namespace CatalogGenerator {
// Shapes other than the usual one, for loading catalogues unlike the generator's default.
struct TOptions {
    // Languages of every language text (names, descriptions, coverage, tour regions), 1 to 4, taken
    // in the order en, de, fr, nl; 0 keeps the usual mix (names and regions in two, the rest in one).
    int Languages = 0;
    // Uninstall rules on every item; false keeps the usual mix (some kinds have none).
    bool UninstallEverywhere = false;
    // Items per group of maps, POIs, tours, components and each language's announcers; 0 keeps each
    // kind's usual size. Software keeps its two groups (the product line and the system updates).
    int GroupSize = 0;
    // Maps per region (map group), for a catalogue of a few maps per region; 0 keeps GroupSize.
    int MapGroupSize = 0;
    // Template entries of each kind; 0 keeps the usual count (one for every 400 items, at least 3).
    // As many as there are items gives items that mostly have templates of their own.
    int Templates = 0;
    // Devices each product lists, each with a device model of its own; 0 or 1 keeps one.
    int DevicesPerProduct = 0;
    // The whole document on one line without white space between elements.
    bool Compact = false;
};

// Item identifiers are the kind's prefix and the item's number, six digits: "MAP_000000".
[[nodiscard]] QString IdentifierOf(const char* Prefix, int Number);
// Identifiers of the products ("Product_00" ...) and of their device models ("HW_00" ...).
[[nodiscard]] QString ProductId(int Index);
[[nodiscard]] QString HardwareId(int Index);
// The catalogue's internal id of a device model ("0x2a00" ...), which its product lists as a device.
[[nodiscard]] QString InternalHwid(int Index);

// False when the device cannot be written.
bool Write(QIODevice& Out, int Items, const TOptions& Options = {});
bool WriteFile(const QString& FileName, int Items, const TOptions& Options = {});
} // namespace CatalogGenerator
