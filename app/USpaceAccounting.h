#pragma once
#include <QtGlobal>

class TAbstractCatalogItem;
class TCatalogController;

// How much room catalogue items take on a medium.

// The item's size plus the sizes of the ASR companion maps its installation brings along (for the
// connected product and model); 0 for nullptr.
[[nodiscard]] qint64 GetItemRequiredSpace(const TCatalogController& Controller, TAbstractCatalogItem* Item);
