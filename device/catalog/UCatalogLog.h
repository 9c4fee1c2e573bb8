#pragma once
#include <QLoggingCategory>

// Odd values met while reading the catalogue; never addresses or other texts that may be secret.
Q_DECLARE_LOGGING_CATEGORY(lcCatalog)
