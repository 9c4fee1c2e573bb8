#pragma once
#include <QString>

// trekora_gallery --settings OUTDIR: in each language, the download-folder dialog with its folder
// missing and present (downloaddir_missing_<language>.png, downloaddir_present_…), the program-update
// offer with RTF and with plain release notes (update_rtf_…, update_plain_…) and the folder picker
// (picker_…), the general, network and shop settings pages (page_general_…, page_network_…,
// page_shop_…) and the description dialog (description_…). Everything runs in a temporary home with its own registry
// hives. False when a language file is missing or a picture cannot be written.
bool RenderSettingsGallery(const QString& Folder);
