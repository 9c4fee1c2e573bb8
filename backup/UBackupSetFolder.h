#pragma once
#include "platform/UFileHandle.h"

#include <QString>
#include <QStringList>

class TBackupSet;

// The folder a backup made for one set, <target>/Backup/<serial>/<yyyy-mm-dd_hh-nn>/ with Flash/ and
// SD/ in it, as everything that deletes a set sees it. A record names its set's own folder only
// while its paths keep the names the backup gave them (PathFlash that folder's "Flash", PathSDCard
// empty or its "SD"), so an edited or relocated record cannot point a deletion at a folder of the
// user's. The folder holding the serial folder is taken as the record names it (the user chose it,
// and it may well be a link); from the serial folder down every level is opened without following a
// link, and everything is deleted through those open folders.
//
// It also keeps the evidence that a set's backup never finished: a marker file in the set's folder,
// written before the first file is copied and removed once the backup's completion is stored.
class TBackupSetFolder {
public:
    // Why a set's folder is left as it is.
    enum class TRefusal {
        rfNone,
        rfMissing,     // nothing there: nothing to delete
        rfNotOwn,      // the record's paths do not name a folder the backup made for this set
        rfLink,        // a link stands where the set's folder or one of its levels should be
        rfOtherSet,    // it holds another set's folder or lies inside one
        rfOtherDevice, // its Flash holds the identity file of another device
        rfUnreadable,  // a level could not be opened
    };

    // Opens the set's folder. Others: the flash and SD folders of every other set record; a folder
    // that holds one of them or lies inside one is refused.
    TRefusal Open(const TBackupSet& Set, const QStringList& Others = {});
    // The folder the record names (ending in "/"), also when it was refused; empty without one.
    [[nodiscard]] const QString& Path() const { return FPath; }

    // What lies in Flash/ and SD/, relative to the set's folder ("Flash/Maps/a.map"); links and
    // special files are files here (deleted as themselves), folders are never entered through a
    // link. 0, or 5 when a folder could not be read (what was listed up to it stays listed).
    struct TEntries {
        QStringList Files;
        QStringList Folders;
    };
    [[nodiscard]] int List(TEntries& Entries) const;
    // Deletes one listed entry; 0 or its Windows code.
    [[nodiscard]] int DeleteFile(const QString& Relative);
    // Removes the listed folders that are empty now (deepest first), then Flash and SD; once both
    // are gone the marker, the set's folder when empty, and the serial folder when empty. True when
    // the set's folder is gone (or was never there).
    bool RemoveEmptied(const TEntries& Entries);

    // Writes the marker into the set's folder (made by the backup a moment before); 0 or a Windows
    // code, 5 when the folder is refused.
    [[nodiscard]] static int Mark(const TBackupSet& Set);
    // Removes the marker (the completion is stored); a marker that stays is harmless once the record
    // says the set is complete.
    static void Unmark(const TBackupSet& Set);
    // Whether the set's backup never finished: its record says incomplete and its own folder holds
    // the marker naming this set. The record's flag alone never is: a complete backup whose
    // completion could not be stored keeps it.
    [[nodiscard]] static bool IsUnfinished(const TBackupSet& Set);
    static const QString MarkerName;

    // The language text that says why a folder was left.
    [[nodiscard]] static QString RefusalText(TRefusal Refusal);

private:
    [[nodiscard]] static QByteArray MarkerText(const TBackupSet& Set);
    [[nodiscard]] int ListFolder(const TFileHandle& Folder, const QString& Relative, TEntries& Entries) const;
    void RemoveFolderBelow(const QString& Relative);

    QString FPath;
    QString FSerialName;
    QString FStampName;
    TFileHandle FRoot;
    TFileHandle FSerial;
    TFileHandle FFolder;
    // The folder of the last deletion, kept open for the next file of the same folder.
    QString FOpenRelative;
    TFileHandle FOpenFolder;
};
