/*
 * Defines the logging category the header declares, under the name "trekora.device".
 */
#include "device/hardware/UDeviceLog.h"

Q_LOGGING_CATEGORY(lcDevice, "trekora.device")
