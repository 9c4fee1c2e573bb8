#pragma once
#include "device/catalog/UCatalogItem.h"

#include <QString>
#include <QStringList>

struct TMainPresenterContext;
class TIniFile;

// The signed file on the device's flash that records which installed items device-software updates
// made incompatible ("MirtIdentifiers/breaking.ini"): [Software] the software the device had when
// the first breaking update was recorded, [History] every software recorded since, and one section
// per item class ("TMapItem", "TPOIItem", "TAnnouncerItem", "TComponentItem") listing the
// identifiers of the broken items, each key with the value "1".
//
// A file whose signature does not verify is never read and never changed. Every use reads the file
// once, under its size limit, and checks the signature on those bytes; an operation that changes
// the file makes all its changes in memory, signs them once and puts them in place of the file in
// one step: an interrupted series (the device unplugged, a write failing) leaves the old signed
// file as it was. Nothing is written
// when nothing changed. Identifiers an INI file cannot hold as keys are skipped (and logged).
// User-interface thread only.
class TBreakingFile {
public:
    // A key per breaking item of each class and per software version passed through: tens of bytes
    // an entry, a few thousand entries even after many updates. A larger file is taken as one that
    // does not verify, and is never read further.
    static constexpr qint64 MaxFileBytes = 8 * 1024 * 1024;

    explicit TBreakingFile(TMainPresenterContext& Context);

    // The file under the connected device's flash; empty without a connected device.
    [[nodiscard]] QString GetBreakingFileName() const;
    // It exists and its signature verifies.
    [[nodiscard]] static bool IsBreakingFileValid(const QString& FileName);
    // The section of an item class; empty for a class the file keeps none for.
    [[nodiscard]] static QString SectionOf(TCatalogItemClass ItemClass);

    // Before a breaking device-software item is installed: notes the items it breaks.
    void RecordBreakingUpdate(TAbstractCatalogItem* Software);
    // Adds the local items the installed software no longer fits but an earlier one did.
    void UpdateBreakingFromDevice();
    // Appends the identifiers listed for the class; false when the file is missing or unsigned.
    bool ReadBreakingSection(TCatalogItemClass ItemClass, QStringList& List) const;
    // Drops the entries of every group a compatible local item of the four classes belongs to.
    void CleanBreakingEntriesOfLocalItems();
    // The same for the items of those identifiers (catalogue items, else built ones).
    void CleanBreakingEntriesOfIdentifiers(const QStringList& Identifiers);

private:
    class TEdit;
    // [Software] written while empty, [History] and the class section; false when nothing to do.
    static bool WriteBreakingEntries(TEdit& Edit, const QString& SoftwareIdentifier, const QString& HistoryIdentifier,
                                     const QString& Section, const QStringList& Identifiers);
    // Deletes from Section the identifiers of Item's group; for a grouped item only.
    void RemoveStaleGroupEntries(TEdit& Edit, TAbstractCatalogItem* Item, const QString& Section) const;

    TMainPresenterContext& FContext;
};
