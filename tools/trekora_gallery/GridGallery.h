#pragma once
#include <QString>

// trekora_gallery --grids OUTDIR: in each language, the catalogue grid in every display on a stand-in
// of the main window (1024 x 800) filled with demo rows (grids_<display>_<language>.png), with the
// software view's last row expanded; besides, the map view with a column's filter list open
// (grids_filter_…) and with the hint of a cut name (grids_hint_…). False when a language file is
// missing or a picture cannot be written.
bool RenderGridGallery(const QString& Folder);
