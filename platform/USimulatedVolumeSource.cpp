#include "platform/USimulatedVolumeSource.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <limits>
#include <optional>

namespace {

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
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('[') || eq <= 0)
            continue;
        out.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return out;
}

std::optional<int64_t> parseBytes(const QString& Text) {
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
    return ok && Text.size() == 8 ? std::optional<uint32_t>(v) : std::nullopt;
}

bool iniSaysNoMedium(const QHash<QString, QString>& Ini) {
    const QString m = Ini.value(QStringLiteral("medium")).toLower();
    return m == QLatin1String("no") || m == QLatin1String("0") || m == QLatin1String("false");
}

int64_t folderBytes(const QString& Root) {
    int64_t sum = 0;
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
    return !iniSaysNoMedium(readIni(IniPath));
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
        v.Label = ini.contains(QStringLiteral("label")) ? ini.value(QStringLiteral("label")) : name;
        v.FileSystem = ini.value(QStringLiteral("filesystem"));
        if (v.FileSystem.isEmpty())
            v.FileSystem = v.Kind == vkOptical ? "iso9660" : v.Kind == vkFixed ? "ext4" : "vfat";
        v.UsbDevice = ini.contains(QStringLiteral("usb")) ? ini.value(QStringLiteral("usb"))
                                                          : (v.Kind == vkRemovable ? name : QString());
        const QString letter = ini.value(QStringLiteral("letter")).toUpper();
        if (letter.size() == 1 && letter[0] >= 'C' && letter[0] <= 'Z')
            v.PreferredLetter = letter[0];
        const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
        v.Serial = parseSerial(ini.value(QStringLiteral("serial")))
                       .value_or((uint32_t(uint8_t(digest[0])) << 24) | (uint32_t(uint8_t(digest[1])) << 16) |
                                 (uint32_t(uint8_t(digest[2])) << 8) | uint32_t(uint8_t(digest[3])));
        v.HasMedium = !iniSaysNoMedium(ini);
        if (v.HasMedium) {
            v.Root = FFolder + "/" + name + "/";
            if (!querySpace(v.Root, iniPath, v.TotalBytes, v.FreeBytes) || !statVolumeRoot(v.Root, v.RootId))
                continue; // removed while we looked
        }
        out.append(v);
    }
    return out;
}
