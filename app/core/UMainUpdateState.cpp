/*
 * Defaulted constructor and destructor, defined where TUpdateInfos is complete so its unique_ptr
 * can be destroyed.
 */
#include "app/core/UMainUpdateState.h"

#include "device/update/UUpdateInfos.h"

TMainUpdateState::TMainUpdateState() = default;
TMainUpdateState::~TMainUpdateState() = default;
