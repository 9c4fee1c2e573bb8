/*
 * Builds a hardware catalogue item; the constructor ignores its hardware ID argument.
 */
#include "device/UCatalogHardwareItem.h"

TCatalogHardwareItem::TCatalogHardwareItem(const QString& /*HardwareID*/) {}
