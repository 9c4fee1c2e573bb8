#pragma once
#include <QString>

class TFCParameter;

// Moves the catalogue to a new download folder so that, at every moment, the folder the user's hive
// names holds a catalogue: the new folder is made when it is missing, "Cat5.xml" is copied into it,
// the new folder is stored (with the search folders, in one update of the hive), and only then is
// the old copy removed. Returns 0 (copied, or the new folder holds one as new), 2 (the old folder
// held none; the new one is taken all the same), 3 (not a full path), 82 (the folder cannot be
// made) or the copy's failure. Settings holds the new folder only on 0 and 2; on a failure it holds
// the old one again, nothing is stored and the old copy stays, so the exit's save cannot name a
// folder without the catalogue either. Registry errors of the store reach the caller with the old
// folder set again and the old copy kept.
int ChangeDownloadFolder(TFCParameter& Settings, const QString& OldPath, const QString& NewPath);

// The message that the folder stayed, naming the folder asked for, the one kept and Reason. A long
// folder is shortened in the middle: the user typed it and knows it by its start and its end.
[[nodiscard]] QString DownloadDirNotChangedText(const QString& NewPath, const QString& OldPath, const QString& Reason);
