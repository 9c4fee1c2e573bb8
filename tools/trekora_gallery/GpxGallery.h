#pragma once
#include <QString>

// trekora_gallery --gpx OUTDIR: in each language, the GPX manager's dialogs in their typical
// states and its frame (gpx_<dialog>_<state>_<language>.png). False when a language file is missing or a picture
// cannot be written.
bool RenderGpxGallery(const QString& Folder);
// The GPX manager frame in the current language (gpx_frame_<state>_<language>.png): listing, a track
// with its profiles, a route, geocaches beside a file that loads, and no device.
bool RenderGpxFrameGallery(const QString& Folder, const QString& Code);
