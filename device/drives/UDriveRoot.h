#pragma once
#include "platform/USafeFile.h"
#include "platform/UVolume.h"

#include <QString>
#include <QStringList>

// The root of one drive, held open for one operation on it: "is this still the drive I was given".
// Everything below the root is opened, made, renamed and deleted through the open root, never
// from "/" along the path, so a pulled card or a root folder moved away can never make anything
// appear on this computer's own disk where the drive was. A write checks StillThere before it
// starts and between its blocks; a failed check is 21 (not ready) and the operation stops.
class TDriveRoot {
public:
    // The longest stretch a write goes without checking its drive again.
    static constexpr int64_t CheckInterval = 4 << 20;

    // Opens Volume's root. 21 when the volume is not live, or the folder opened is not the one
    // the volume was scanned with (a bare mount folder, another medium, a folder made anew).
    [[nodiscard]] int Open(const TVolume& Volume);
    // Whether the root path still names the folder that was opened and the medium is still in.
    [[nodiscard]] bool StillThere() const;
    // 0, or 21 when the drive is gone.
    [[nodiscard]] int Check() const;
    [[nodiscard]] const TFileHandle& Handle() const { return FRoot.Handle(); }
    // With a trailing "/".
    [[nodiscard]] const QString& Root() const { return FVolume.Root; }
    [[nodiscard]] const TRootIdentity& RootId() const { return FVolume.RootId; }
    // The parts of Path below the root ("" for the root itself); false for a path not below it.
    [[nodiscard]] bool PartsOf(const QString& Path, QStringList& Parts) const;

    // Opens the folder Parts below the root; a link on the way is refused. 3 for a missing folder.
    [[nodiscard]] int OpenFolder(const QStringList& Parts, TFileHandle& Folder) const;
    // Makes the folder Parts below the root with every missing folder between (each new folder's
    // entry flushed in its parent unless Flush is false). 183 when a file or link is in the way.
    [[nodiscard]] int MakeFolders(const QStringList& Parts, bool Flush) const;

private:
    TVolume FVolume;
    SafeFile::TSafeRoot FRoot;
};
