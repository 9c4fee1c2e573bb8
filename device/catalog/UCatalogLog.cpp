/*
 * Defines the logging category under which catalogue warnings are written.
 */
#include "device/catalog/UCatalogLog.h"

Q_LOGGING_CATEGORY(lcCatalog, "trekora.catalog")
