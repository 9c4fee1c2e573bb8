#pragma once
#include <QString>

// trekora_gallery --actions OUTDIR: in each language, on a stand-in main window, the menus of the
// menu bar and the plug-in menu (actions_menus_<language>.png), the side bar's device panel with
// an SD card, four jobs (running ones first) and the action buttons with warning marks
// (actions_window_<language>.png), the panel without SD card and twelve jobs scrolled down
// (actions_scrolled_<language>.png), and the three kinds of alert (actions_alerts_<language>.png).
// False when a language file is missing or a picture cannot be written.
bool RenderActionsGallery(const QString& Folder);
