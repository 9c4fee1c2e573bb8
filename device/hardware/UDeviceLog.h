#pragma once
#include <QLoggingCategory>

// Messages about the connected device and its files ("trekora.device").
Q_DECLARE_LOGGING_CATEGORY(lcDevice)
