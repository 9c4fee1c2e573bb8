#pragma once
#include <QString>

// trekora_gallery --gpx OUTDIR: in each language, the GPX manager's dialogs in their typical
// states (gpx_<dialog>_<state>_<language>.png). False when a language file is missing or a picture
// cannot be written.
bool RenderGpxGallery(const QString& Folder);
