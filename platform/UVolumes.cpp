/*
 * Holds one process-wide table, guarded by a mutex: the volume source, the letter table and the
 * list from the last scan. Every query goes through snapshot, which first makes the source match
 * TREKORA_DRIVES and scans once if nothing has been scanned. rescan always scans again. A change
 * of the variable discards both the letters and the list. The first source also installs the
 * VolumeRoot provider that maps paths under the simulated drives folder to their volume folder.
 */
#include "platform/UVolumes.h"

#include "platform/UDriveLetters.h"
#include "platform/ULinuxVolumeSource.h"
#include "platform/USimulatedVolumeSource.h"
#include "platform/UVolumeRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <memory>
#include <mutex>

namespace {

// Letters outlives rescans, so assign can keep giving a volume the letter it had. It is reset only
// with a new source.
struct TVolumeTable {
    QMutex Mutex;
    std::unique_ptr<IVolumeSource> Source;
    QByteArray SourceEnv; // TREKORA_DRIVES the source was made for
    bool Scanned = false;
    TDriveLetters Letters;
    TVolumeList Current;
};

TVolumeTable& table() {
    static TVolumeTable t;
    return t;
}

// The root of a path under the simulated drives folder: the volume folder it lies in, or the drives
// folder itself for what lies beside the volumes. Answered from the path alone, so a volume plugged
// in since the last scan is already covered.
std::optional<QString> simulatedVolumeRoot(const QString& Path) {
    // For example, with folder /tmp/drives, "/tmp/drives/usb1/a/b" answers "/tmp/drives/usb1".
    // "/tmp/drives/usb1.ini", a dot-name or a symlinked folder answers "/tmp/drives" itself.
    const QString env = QString::fromLocal8Bit(qgetenv("TREKORA_DRIVES"));
    if (env.isEmpty())
        return std::nullopt;
    const QString folder = QDir::cleanPath(QDir(env).absolutePath());
    const QString path = QDir::cleanPath(Path);
    if (path == folder)
        return folder;
    // Adding the "/" keeps "/tmp/drives2/x" from counting as lying under "/tmp/drives".
    if (!path.startsWith(folder + "/"))
        return std::nullopt;
    const QString first = path.mid(folder.size() + 1).section('/', 0, 0);
    if (first.startsWith('.') || !QFileInfo(folder + "/" + first).isDir() ||
        QFileInfo(folder + "/" + first).isSymLink())
        return folder;
    return folder + "/" + first;
}

// Called with the mutex held. A change of TREKORA_DRIVES starts over with the matching source.
void ensureSource(TVolumeTable& t) {
    // The variable is read again on every call, so a change takes effect at the next query.
    const QByteArray env = qgetenv("TREKORA_DRIVES");
    if (t.Source && env == t.SourceEnv)
        return;
    // Installation happens only once through call_once, however often the source is rebuilt.
    Volumes::installVolumeRootProvider();
    t.SourceEnv = env;
    if (env.isEmpty())
        t.Source = std::make_unique<TLinuxVolumeSource>();
    else
        t.Source = std::make_unique<TSimulatedVolumeSource>(QDir(QString::fromLocal8Bit(env)).absolutePath());
    // A fresh letter table keeps the old source's letters from sticking to the new source's
    // volumes.
    t.Letters = TDriveLetters();
    t.Current.clear();
    t.Scanned = false;
}

void rescanLocked(TVolumeTable& t) {
    // Letters are given before the list is stored, so Current always carries them.
    TVolumeList list = t.Source->scan();
    t.Letters.assign(list);
    t.Current = list;
    t.Scanned = true;
}

TVolumeList snapshot() {
    TVolumeTable& t = table();
    QMutexLocker lock(&t.Mutex);
    ensureSource(t);
    if (!t.Scanned)
        rescanLocked(t);
    // The copy is returned by value, so callers keep using it after the mutex is released.
    return t.Current;
}

} // namespace

void Volumes::installVolumeRootProvider() {
    static std::once_flag once;
    std::call_once(once, [] { VolumeRoot::setProvider(simulatedVolumeRoot); });
}

TVolumeList Volumes::rescan() {
    TVolumeTable& t = table();
    QMutexLocker lock(&t.Mutex);
    ensureSource(t);
    rescanLocked(t);
    return t.Current;
}

TVolumeList Volumes::current() {
    return snapshot();
}

// The lookup is case-insensitive through toUpper. Volumes without a letter never match.
std::optional<TVolume> Volumes::byLetter(QChar Letter) {
    const QChar upper = Letter.toUpper();
    for (const TVolume& v : snapshot())
        if (!v.Letter.isNull() && v.Letter == upper)
            return v;
    return std::nullopt;
}

QString Volumes::rootOfLetter(QChar Letter) {
    const auto v = byLetter(Letter);
    return v ? v->Root : QString();
}

std::optional<TVolume> Volumes::volumeOf(const QString& Path) {
    if (Path.isEmpty())
        return std::nullopt;
    // With the "/" added, a path equal to a root without its slash still matches. Because roots
    // end in "/", "/media/card2" does not match root "/media/card/". When roots "/" and
    // "/media/card/" both hold a path, the longer one wins.
    const QString path = Path.endsWith('/') ? Path : Path + "/";
    std::optional<TVolume> best;
    for (const TVolume& v : snapshot())
        if (!v.Root.isEmpty() && path.startsWith(v.Root) && (!best || v.Root.size() > best->Root.size()))
            best = v;
    return best;
}

// 'C' sets bit 2 and 'Z' sets bit 25.
uint32_t Volumes::logicalDriveMask() {
    uint32_t mask = 0;
    for (const TVolume& v : snapshot())
        if (!v.Letter.isNull())
            mask |= 1u << (v.Letter.unicode() - 'A');
    return mask;
}

bool Volumes::isLive(const TVolume& Volume) {
    TRootIdentity now;
    // The root must still stat to the identity recorded at scan time. A bare mount folder or a
    // recreated folder therefore fails.
    if (!Volume.HasMedium || !statVolumeRoot(Volume.Root, now) || !(now == Volume.RootId))
        return false;
    return Volume.Origin != voSimulated || TSimulatedVolumeSource::mediumPresent(Volume.SimIniPath);
}

bool Volumes::querySpace(const TVolume& Volume, int64_t& Total, int64_t& Free) {
    // The outputs are set to -1 first, so every failing path leaves them at -1.
    Total = Free = -1;
    if (!isLive(Volume))
        return false;
    const bool ok = Volume.Origin == voSimulated
                        ? TSimulatedVolumeSource::querySpace(Volume.Root, Volume.SimIniPath, Total, Free)
                        : statVolumeSpace(Volume.Root, Total, Free);
    if (!ok)
        Total = Free = -1;
    return ok;
}
