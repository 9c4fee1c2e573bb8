#pragma once
#include <QString>

class TFCParameter;

// Moves the catalogue to a new download folder so that, at every moment, the folder the user's hive
// names holds a catalogue: "Cat5.xml" is copied into the new folder, the new folder is stored (with
// the search folders, in one update of the hive), and only then is the old copy removed. Settings
// holds the new folder afterwards in any case. Returns the copy's code: 0 (copied, or the new folder
// holds one as new), 2 (the old folder held none) or the failure, in which case nothing is stored
// and the old copy stays. Registry errors of the store reach the caller; the old copy then stays.
int ChangeDownloadFolder(TFCParameter& Settings, const QString& OldPath, const QString& NewPath);
