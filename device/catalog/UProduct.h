#pragma once
#include "foundation/UXMLHelper.h"

#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

// One sold product, which may cover several device models, with its software lists and features.
class TProduct {
public:
    explicit TProduct(const QString& ProductID);
    // Node is the "Product" element; false only for null.
    bool LoadFromXML(const TXMLNode& Node);
    [[nodiscard]] TXMLNode XMLNode() const { return FXMLNode; }

    [[nodiscard]] QString ProductID() const { return FProductID; }
    [[nodiscard]] QString Name() const { return FProductName; }
    // Identifier lists in document order, duplicates kept.
    [[nodiscard]] const QStringList& MandatoryComponents() const { return FMandatoryComponents; }
    [[nodiscard]] const QStringList& OptionalComponentsOffline() const { return FOptionalComponentsOffline; }
    [[nodiscard]] const QStringList& OptionalComponentsOnline() const { return FOptionalComponentsOnline; }
    [[nodiscard]] const QStringList& OptionalComponentsShop() const { return FOptionalComponentsShop; }
    [[nodiscard]] const QStringList& Excludes() const { return FExcludes; }
    [[nodiscard]] const QStringList& Devices() const { return FDevices; }
    [[nodiscard]] const QStringList& CompatibleSoftwareItems() const { return FCompatibleSoftwareItems; }

    // Whether the identifier is among the compatible software items, among the mandatory and
    // optional components, or among the excluded items; letter case is ignored.
    [[nodiscard]] bool ListsSoftware(const QString& Identifier) const;
    [[nodiscard]] bool ListsComponent(const QString& Identifier) const;
    [[nodiscard]] bool IsExcluded(const QString& Identifier) const;
    // Whether any item is excluded.
    [[nodiscard]] bool ExcludesAny() const { return !FExcludeSet.isEmpty(); }

    // A feature is present when one of the product's Feature texts equals its name exactly.
    [[nodiscard]] bool HasFeature(const QString& Feature) const;
    [[nodiscard]] bool SupportsNewestMaps() const;
    [[nodiscard]] bool SupportsASR() const;
    [[nodiscard]] bool SupportsInternalSDCard() const;
    [[nodiscard]] bool SupportsTrainingManager() const;
    // Replaces Templates by the product's newest-maps template identifiers; answers whether newest
    // maps are supported and the list is not empty. Nothing happens for nullptr.
    bool GetNewestMapsSupport(QStringList* Templates) const;

    [[nodiscard]] QImage ProductImage() const { return FProductImage; }
    void SetProductImage(const QImage& Picture) { FProductImage = Picture; }

private:
    QStringList FMandatoryComponents;
    QStringList FOptionalComponentsOffline;
    QStringList FOptionalComponentsOnline;
    QStringList FOptionalComponentsShop;
    QStringList FExcludes;
    QString FProductID;
    TXMLNode FXMLNode;
    QString FProductName;
    QStringList FDevices;
    QStringList FNewestMapsTemplates;
    QStringList FCompatibleSoftwareItems;
    QStringList FFeatures;
    QImage FProductImage;
    // The identifier lists in case-folded form, for compatibility questions asked of every item.
    QSet<QString> FSoftwareSet;
    QSet<QString> FComponentSet;
    QSet<QString> FExcludeSet;
};
