#pragma once
#include <QString>

// trekora_gallery --mainwindow OUTDIR: in each language, the main window at 1024 x 800 and at
// 1280 x 1024, with its skin and without it, its maps group expanded with a selected link
// (mainwindow_<skin|plain>_<width>_<language>.png). False when a language file is missing or a
// picture cannot be written.
bool RenderMainWindowGallery(const QString& Folder);
