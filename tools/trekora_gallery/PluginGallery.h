#pragma once
#include "GalleryWorkDialogs.h"

// The plug-in manager in the language already loaded (Code names the pictures): empty; with the
// demo plug-in and two more, one and two selected; the refusal for a user who may not change
// registrations; the question about a plug-in that cannot be loaded. Works on hives of its own.
bool RenderPluginDialogs(const QString& Code, const TPlanShowings& Plan);
