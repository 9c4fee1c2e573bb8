/*
 * Builds simulated volumes from a folder whose subfolders act as drives, each described by an
 * optional <name>.ini beside it. scan reads each ini and fills in root, space and root identity
 * only when a medium is present. querySpace takes capacity and free space from the ini or from the
 * files in the folder. mediumPresent caches its answer per path while the ini stays unchanged and
 * over a second old.
 */
#include "platform/USimulatedVolumeSource.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>

namespace {

// 4 GiB, used when the ini gives no readable capacity.
constexpr int64_t DefaultCapacity = int64_t(4) << 30;

// Keys lower-cased; contains() tells a key given empty from a missing one.
QHash<QString, QString> readIni(const QString& Path) {
    QHash<QString, QString> out;
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf('=');
        // Comments, section headers and lines without a key before '=' are skipped, and a later
        // duplicate key replaces an earlier one. A missing file gives an empty table, which reads
        // as a medium present.
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('[') || eq <= 0)
            continue;
        out.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return out;
}

std::optional<int64_t> parseBytes(const QString& Text) {
    // Takes a decimal count with an optional K, M, G or T, each a power of 1024 whatever B or iB
    // follows. "4 GB" gives 4 << 30 = 4294967296. A count that would overflow after the shift
    // gives nullopt.
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\s*([KMGT]?)(I?B)?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(Text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    int64_t v = m.captured(1).toLongLong(&ok);
    const QString unit = m.captured(2).toUpper();
    const int shift = unit.isEmpty() ? 0 : 10 * int(QStringLiteral("KMGT").indexOf(unit) + 1);
    if (!ok || v > (std::numeric_limits<int64_t>::max() >> shift))
        return std::nullopt;
    return v << shift;
}

std::optional<uint32_t> parseSerial(QString Text) {
    Text.remove('-');
    bool ok = false;
    const uint32_t v = Text.toUInt(&ok, 16);
    // Dashes are ignored and exactly eight hex digits are needed: "1234-ABCD" gives 0x1234ABCD.
    return ok && Text.size() == 8 ? std::optional<uint32_t>(v) : std::nullopt;
}

bool iniSaysNoMedium(const QHash<QString, QString>& Ini) {
    const QString m = Ini.value(QStringLiteral("medium")).toLower();
    // Only these three values mean no medium; a missing key or any other text means present.
    return m == QLatin1String("no") || m == QLatin1String("0") || m == QLatin1String("false");
}

int64_t folderBytes(const QString& Root) {
    int64_t sum = 0;
    // Regular files, hidden ones included, are summed through every subfolder; links are not
    // counted.
    QDirIterator it(Root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        sum += it.fileInfo().size();
    }
    return sum;
}

} // namespace

TSimulatedVolumeSource::TSimulatedVolumeSource(QString Folder) : FFolder(std::move(Folder)) {
    while (FFolder.size() > 1 && FFolder.endsWith('/'))
        FFolder.chop(1);
}

bool TSimulatedVolumeSource::mediumPresent(const QString& IniPath) {
    // Asked before every write of a copy: the answer is kept while one stat shows the file as it
    // was read. A file changed in the last second is read again, since a rewrite of the same size
    // within the file system's timestamp granularity would look unchanged.
    struct TKnown {
        uint64_t Dev = 0, Ino = 0;
        int64_t Size = -1, MtimeNs = 0, CtimeNs = 0;
        bool Present = true;
    };
    static QMutex mutex;
    static QHash<QString, TKnown> known;
    struct statx sx {};
    if (::statx(AT_FDCWD, QFile::encodeName(IniPath).constData(), 0, STATX_BASIC_STATS, &sx) != 0)
        return !iniSaysNoMedium(readIni(IniPath));
    const auto ns = [](const statx_timestamp& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    TKnown now;
    now.Dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    now.Ino = sx.stx_ino;
    now.Size = int64_t(sx.stx_size);
    now.MtimeNs = ns(sx.stx_mtime);
    now.CtimeNs = ns(sx.stx_ctime);
    timespec clock{};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    // Settled means the later of mtime and ctime is over a second behind the clock. A file changed
    // at 10.2 s and checked at 10.9 s is not settled and is read again.
    const bool settled =
        int64_t(clock.tv_sec) * 1000000000 + clock.tv_nsec - std::max(now.MtimeNs, now.CtimeNs) > int64_t(1000000000);
    {
        QMutexLocker lock(&mutex);
        const auto it = known.constFind(IniPath);
        if (settled && it != known.constEnd() && it->Dev == now.Dev && it->Ino == now.Ino && it->Size == now.Size &&
            it->MtimeNs == now.MtimeNs && it->CtimeNs == now.CtimeNs)
            return it->Present;
    }
    // The file is read outside the lock so other callers are not held up by file input.
    now.Present = !iniSaysNoMedium(readIni(IniPath));
    QMutexLocker lock(&mutex);
    // An unsettled answer is dropped from the cache so the next call reads the file again.
    if (settled)
        known.insert(IniPath, now);
    else
        known.remove(IniPath);
    return now.Present;
}

bool TSimulatedVolumeSource::querySpace(const QString& Root, const QString& IniPath, int64_t& Total, int64_t& Free) {
    const QHash<QString, QString> ini = readIni(IniPath);
    Total = Free = -1;
    if (Root.isEmpty() || iniSaysNoMedium(ini) || !QDir(Root).exists())
        return false;
    Total = parseBytes(ini.value(QStringLiteral("capacity"))).value_or(DefaultCapacity);
    if (const auto fixed = parseBytes(ini.value(QStringLiteral("free"))))
        Free = std::min(*fixed, Total);
    else
        Free = std::max<int64_t>(0, Total - folderBytes(Root));
    return true;
}

TVolumeList TSimulatedVolumeSource::scan() {
    TVolumeList out;
    // Only real subfolders, in name order, can become volumes; links and dot-named folders are
    // skipped.
    const QStringList names = QDir(FFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        if (name.startsWith('.'))
            continue;
        const QString iniPath = FFolder + "/" + name + ".ini";
        const QHash<QString, QString> ini = readIni(iniPath);
        TVolume v;
        v.Origin = voSimulated;
        v.DeviceId = v.DiskId = "sim:" + name;
        v.SimIniPath = iniPath;
        const QString kind = ini.value(QStringLiteral("kind")).toLower();
        v.Kind = kind == QLatin1String("optical") ? vkOptical : kind == QLatin1String("fixed") ? vkFixed : vkRemovable;
        // contains keeps a label given as empty instead of falling back to the folder name.
        v.Label = ini.contains(QStringLiteral("label")) ? ini.value(QStringLiteral("label")) : name;
        v.FileSystem = ini.value(QStringLiteral("filesystem"));
        if (v.FileSystem.isEmpty())
            v.FileSystem = v.Kind == vkOptical ? "iso9660" : v.Kind == vkFixed ? "ext4" : "vfat";
        // Removable volumes default to the folder name as their USB device; other kinds get none
        // unless the ini names one.
        v.UsbDevice = ini.contains(QStringLiteral("usb")) ? ini.value(QStringLiteral("usb"))
                                                          : (v.Kind == vkRemovable ? name : QString());
        const QString letter = ini.value(QStringLiteral("letter")).toUpper();
        if (letter.size() == 1 && letter[0] >= 'C' && letter[0] <= 'Z')
            v.PreferredLetter = letter[0];
        const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
        // Without a valid serial, the first four MD5 bytes of the folder name form one,
        // big-endian, so the same name gets the same serial on every scan.
        v.Serial = parseSerial(ini.value(QStringLiteral("serial")))
                       .value_or((uint32_t(uint8_t(digest[0])) << 24) | (uint32_t(uint8_t(digest[1])) << 16) |
                                 (uint32_t(uint8_t(digest[2])) << 8) | uint32_t(uint8_t(digest[3])));
        v.HasMedium = !iniSaysNoMedium(ini);
        // A volume without a medium is still listed, with its Root and space fields left unfilled.
        if (v.HasMedium) {
            v.Root = FFolder + "/" + name + "/";
            if (!querySpace(v.Root, iniPath, v.TotalBytes, v.FreeBytes) || !statVolumeRoot(v.Root, v.RootId))
                continue; // removed while we looked
        }
        out.append(v);
    }
    return out;
}
