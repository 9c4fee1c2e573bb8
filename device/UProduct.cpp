#include "device/UProduct.h"

TProduct::TProduct(const QString& ProductID) : FProductID(ProductID) {}

bool TProduct::HasFeature(const QString& Feature) const { return FFeatures.contains(Feature, Qt::CaseSensitive); }

bool TProduct::SupportsNewestMaps() const {
    return HasFeature(QStringLiteral("newestMaps")) && !FNewestMapsTemplates.isEmpty();
}

bool TProduct::SupportsASR() const { return HasFeature(QStringLiteral("asr")); }

bool TProduct::SupportsInternalSDCard() const { return !HasFeature(QStringLiteral("sdCardUnsupported")); }

bool TProduct::SupportsTrainingManager() const { return HasFeature(QStringLiteral("trainingManagerSupported")); }

bool TProduct::GetNewestMapsSupport(QStringList* Templates) const {
    if (!Templates)
        return false;
    *Templates = FNewestMapsTemplates;
    return SupportsNewestMaps() && !Templates->isEmpty();
}
