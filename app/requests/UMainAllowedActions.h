#pragma once
#include "app/core/UItemActionFlags.h"
#include "app/core/UMainPresenterSeams.h"
#include "app/requests/UMainRemoveRequests.h"

#include <QString>
#include <QStringList>

class IMainPresenterExit;

class TMainActionFlags;
class TMainInstallRequests;
struct TMainPresenterContext;

// Which commands the main window may offer for the selection and the state of the device, the
// cards and the firmware-update window, with the selection's warning texts.
//
// The flag word is the OR of the selected items' words; without an item or a connected device only
// its PC bit stays. The GPX manager hands in a word of its own (its files' commands then follow the
// GPX terms) and asks for the warnings itself.
class TMainAllowedActions : public IAllowedActions {
public:
    // Writes the selection's flags into Flags.
    TMainAllowedActions(const IMainPresenterExit& Exit, TMainPresenterContext& Context, TMainActionFlags& Flags,
                        TMainInstallRequests& Install);

    void UpdateAllowedActions(const QStringList& Selection) override;
    void ApplyAllowedActions(quint32 Flags) override;
    void UpdateSelectionWarnings() override;

    // The selection's word, before ApplyAllowedActions: the OR of the items' words; without an item
    // or a connected device only the PC bit.
    [[nodiscard]] static TItemActionFlags SelectionFlags(const TMainRemoveRequests::TWordedItems& Items,
                                                         bool DeviceConnected);
    // The state subject holds asDeviceConnected and asDeviceIdentifierOK.
    [[nodiscard]] bool IsDeviceReady() const;
    // Adds the items that lie neither on the flash nor on an SD card; true when there is one.
    static bool GetUnmovableSelectedItems(const TCatalogItemList& Items, TCatalogItemList& List);
    // Every item lies on the PC or a CD, or on the web with a size above 0.
    [[nodiscard]] static bool IsInstallationPreviewPossible(const TCatalogItemList& Items);
    // Every item lies on the flash or an SD card.
    [[nodiscard]] static bool IsRemovalPreviewPossible(const TCatalogItemList& Items);

private:
    [[nodiscard]] TCatalogItemList ItemsOf(const QStringList& Selection) const;
    void Apply(quint32 Flags, const TCatalogItemList& Items);
    void Warnings(const TCatalogItemList& Items, const TMainRemoveRequests::TWordedItems& Worded);
    [[nodiscard]] TMainRemoveRequests::TWordedItems WordsOf(const TCatalogItemList& Items) const;

    const IMainPresenterExit& FExit;
    TMainPresenterContext& FContext;
    TMainActionFlags& FFlags;
    TMainInstallRequests& FInstall;
};
