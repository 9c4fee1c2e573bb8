#pragma once
#include "foundation/UXMLHelper.h"

#include <QString>

// The catalogue's description of one device model.
class TCatalogHardwareItem {
public:
    // The identifier the model was looked up by; it is not kept (HardwareID stays empty).
    explicit TCatalogHardwareItem(const QString& HardwareID);
    // Node is the device-model element (the parent of its "HardwareIdentifier"); false for null.
    bool LoadFromXML(const TXMLNode& Node);
    [[nodiscard]] TXMLNode XMLNode() const { return FXMLNode; }

    [[nodiscard]] QString InternalHWID() const { return FInternalHWID; }
    [[nodiscard]] QString HardwareName() const { return FHardwareName; }
    [[nodiscard]] QString HardwareID() const { return FHardwareID; }
    // Device-side roots, "\Folder\"; empty when the model has no such storage.
    [[nodiscard]] QString SDCardPath() const { return FSDCard; }
    [[nodiscard]] QString InternalFlashPath() const { return FInternalFlash; }
    void SetSDCardPath(const QString& Path) { FSDCard = Path; }
    void SetInternalFlashPath(const QString& Path) { FInternalFlash = Path; }
    [[nodiscard]] QString InstallTargetRef() const { return FInstallTargetRef; }

private:
    QString FInternalHWID;
    QString FHardwareName;
    QString FHardwareID;
    QString FSDCard;
    QString FInternalFlash;
    QString FInstallTargetRef;
    TXMLNode FXMLNode;
};
