#pragma once
#include <QString>

// trekora_gallery --charts OUTDIR: in each language, the elevation and the velocity chart
// (chart_<elevation|velocity>_<state>_<language>.png) of a demo hike, a flat track, a track
// without elevations or times, a recording of 100,000 points, and the demo zoomed in, dragged
// and with the marker. False when a language file is missing or a picture cannot be written.
bool RenderChartGallery(const QString& Folder);
