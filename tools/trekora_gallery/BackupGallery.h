#pragma once
#include <QString>

// trekora_gallery --backup OUTDIR: in each language (suffix _de, _en, _fr, _nl), every page of the
// backup wizard (backup_welcome, backup_option, backup_cards, backup_target, backup_target_space,
// backup_target_drive, backup_confirmation, backup_progress_running, backup_progress_failed,
// backup_progress_finished; backup_target_nocard without cards), the restore wizard
// (restore_sets, restore_nosets, restore_missing, restore_nocard, restore_cardsmall,
// restore_confirmation, restore_progress) and the delete wizard (delete_selection,
// delete_missing, delete_confirmation, delete_progress), and the messages after unfinished work
// (restore_interrupted, restore_cancelled, restore_refused, backup_interrupted), on a simulated
// device and cards with hives of their own. False when a language file is missing or a picture cannot be written.
bool RenderBackupGallery(const QString& Folder);
