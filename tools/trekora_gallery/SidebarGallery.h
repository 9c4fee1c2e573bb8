#pragma once
#include <QString>

// trekora_gallery --sidebar OUTDIR: in each language, the side bar as the main window shows it
// before its skin loads (sidebar_standard_<language>.png) and after (sidebar_skinned_…), and one
// sheet per navigation-bar view with every header and link state (navbar_states_<view>_…). False
// when a language file is missing or a picture cannot be written.
bool RenderSidebarGallery(const QString& Folder);
