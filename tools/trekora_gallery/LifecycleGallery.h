#pragma once
#include "GalleryWorkDialogs.h"

// The windows of the program's life cycle in the language already loaded (Code names the
// pictures): the splash screen (saved straight into Folder, it has no title bar), the about box
// with and without catalogue version, the message that nothing opened its licence or a web address,
// the firmware-update window while running, done and failed,
// the welcome page, the note of a second start that cannot reach the running program, and the
// theft-protection dialog with a device connected (a PIN set on it) and without one. False when
// something could not be set up.
bool RenderLifecycleWindows(const QString& Code, const QString& Folder, const TPlanShowings& Plan);
