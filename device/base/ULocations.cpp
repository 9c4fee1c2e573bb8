/*
 * Checks at compile time that set membership sees only listed values.
 */
#include "device/base/ULocations.h"

static_assert(TInstallationLocationSet{ilSDCard, ilInternalFlash}.contains(ilSDCard));
static_assert(!TInstallationLocationSet{ilSDCard}.contains(ilNone));
