/*
 * Defines the Qt logging category lcDevice, named "trekora.device".
 */
#include "device/UDeviceLog.h"

Q_LOGGING_CATEGORY(lcDevice, "trekora.device")
