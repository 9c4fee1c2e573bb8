/*
 * Turns folder values from the navigation software's configuration files into paths on the device.
 * A TTrackFolders holds a flash root and an SD root fixed when it is made. GetPaths reads
 * Device.cfg and Navigator.cfg below the software sub folder of the flash root and passes each
 * folder value to ResolveFolder. ResolveFolder picks a root by the value's tag and resolves the
 * rest ignoring case. SplitString cuts the import list and NormaliseSubPath unifies sub paths.
 */
#include "device/hardware/TrackFolders.h"

#include "device/hardware/UDeviceLog.h"
#include "foundation/UMemIniFile.h"
#include "platform/UPaths.h"
#include "platform/UVolumes.h"

namespace {

// Matched ignoring case and including the backslash: "{SDCard}" without one is treated as a
// relative value.
const QString InternalFlashTag = QStringLiteral("{InternalFlash}\\");
const QString SDCardTag = QStringLiteral("{SDCard}\\");

// The configuration file FileName in the software folder, found ignoring case; empty when missing.
std::optional<TMemIniFile> readConfig(const QString& flashRoot, const QString& subPath, const QString& fileName) {
    // An empty flash root gives nullopt without looking for a file; so does a file that is not
    // found.
    if (flashRoot.isEmpty())
        return std::nullopt;
    const auto path = Paths::findCaseInsensitive(flashRoot, subPath + fileName);
    return path ? TMemIniFile::FromAnsiFile(*path, MaxConfigFileBytes) : std::nullopt;
}

} // namespace

// Example with ',' and '"': "\"x,y\",z" gives "x,y" and then "z"; with ';' for both, "a;b" gives
// "a" and "b".
QStringList SplitString(const QString& Text, QChar Separator, QChar Quote) {
    QStringList parts;
    qsizetype pos = 0;
    const qsizetype length = Text.size();
    while (pos < length) {
        if (Text[pos] != Quote) {
            qsizetype end = Text.indexOf(Separator, pos);
            if (end < 0)
                end = length;
            parts << Text.mid(pos, end - pos);
            // Skips the separator; when no separator remains, pos becomes length + 1 and the loop
            // ends.
            pos = end + 1;
            continue;
        }
        QString part;
        qsizetype i = pos + 1;
        for (;;) {
            if (i >= length) {
                parts << part;
                return parts;
            }
            if (Text[i] != Quote) {
                part += Text[i++];
                continue;
            }
            if (i + 1 < length && Text[i + 1] == Quote) {
                part += Quote;
                i += 2;
                continue;
            }
            ++i; // the closing quote
            break;
        }
        // Any text after a closing quote other than the separator stops splitting, and this quoted
        // part is dropped.
        if (i < length && Text[i] != Separator)
            return parts;
        parts << part;
        pos = i + 1;
    }
    return parts;
}

QString NormaliseSubPath(const QString& SubPath) {
    QString sub = SubPath;
    sub.replace(u'/', u'\\');
    // An empty sub path stays empty so relative values resolve at the flash root itself.
    return sub.isEmpty() || sub.endsWith(u'\\') ? sub : sub + u'\\';
}

TTrackFolders::TTrackFolders(QChar DriveLetterFlash, QChar DriveLetterSD) {
    const auto root = [](QChar letter) {
        // A non-letter, such as the default blank, gives an empty root, which ResolveFolder treats
        // as no storage.
        return letter.isLetter() ? Volumes::rootOfLetter(letter.toUpper()) : QString();
    };
    FDriveLetterFlash = root(DriveLetterFlash);
    FDriveLetterSD = root(DriveLetterSD);
}

TTrackFolders TTrackFolders::AtRoots(const QString& FlashRoot, const QString& SDRoot) {
    TTrackFolders folders;
    folders.FDriveLetterFlash = FlashRoot.isEmpty() ? QString() : Paths::includeTrailingDelimiter(FlashRoot);
    folders.FDriveLetterSD = SDRoot.isEmpty() ? QString() : Paths::includeTrailingDelimiter(SDRoot);
    return folders;
}

TResolvedFolder TTrackFolders::ResolveFolder(const QString& Value, const QString& ForSubPath) const {
    // A single leading backslash is dropped so "\{SDCard}\x" is still recognised as tagged.
    QString value = Value.startsWith(u'\\') ? Value.mid(1) : Value;
    TResolvedFolder result;
    QString root;
    if (value.startsWith(InternalFlashTag, Qt::CaseInsensitive)) {
        root = FDriveLetterFlash;
        value.remove(0, InternalFlashTag.size());
    } else if (value.startsWith(SDCardTag, Qt::CaseInsensitive)) {
        result.OnSDCard = true;
        root = FDriveLetterSD;
        value.remove(0, SDCardTag.size());
    } else {
        root = FDriveLetterFlash;
        // Untagged values sit below the software folder: "Tracks\" with sub path "Navigator"
        // becomes "Navigator\Tracks\" on the flash root.
        value = NormaliseSubPath(ForSubPath) + value;
    }
    // An empty root (no SD card) leaves Path empty, as does a failed resolution; both log the
    // warning.
    if (!root.isEmpty())
        result.Path = Paths::resolveCaseInsensitive(root, value);
    if (!result.Path)
        qCWarning(lcDevice) << "Ignoring the device folder" << Value << "- it leads to no storage of the device";
    return result;
}

bool TTrackFolders::GetPaths(const QString& ForSubPath, QString& TrackFolder, QString& ImportFolderFlash,
                             QString& ImportFolderSDCard, QString& TimeTrialFolder) const {
    // Outputs are cleared first, so a false result leaves all of them empty.
    TrackFolder.clear();
    ImportFolderFlash.clear();
    ImportFolderSDCard.clear();
    TimeTrialFolder.clear();
    const QString sub = NormaliseSubPath(ForSubPath);
    const auto deviceCfg = readConfig(FDriveLetterFlash, sub, QStringLiteral("Device.cfg"));
    const auto navigatorCfg = readConfig(FDriveLetterFlash, sub, QStringLiteral("Navigator.cfg"));
    if (!deviceCfg || !navigatorCfg)
        return false;

    const auto folder = [&](const TMemIniFile& ini, const char* section, const char* key) {
        return ResolveFolder(ini.ReadString(QLatin1String(section), QLatin1String(key), {}), sub);
    };
    // A value that resolves to nothing becomes an empty string.
    TrackFolder = folder(*deviceCfg, "Tracking", "TrackProfileBicyclePath").Path.value_or(QString());
    TimeTrialFolder = folder(*deviceCfg, "Tracking", "TimeTrialStoragePath").Path.value_or(QString());

    const QString imports = navigatorCfg->ReadString(QStringLiteral("Paths"), QStringLiteral("GPXImportPaths"), {});
    if (!imports.contains(u';')) {
        // A single folder is the flash import folder, whichever storage it names.
        ImportFolderFlash = ResolveFolder(imports, sub).Path.value_or(QString());
        return true;
    }
    // Unresolvable parts are skipped; a later part for the same storage overwrites an earlier one,
    // so the last one per storage wins.
    for (const QString& part : SplitString(imports, u';', u';')) {
        const TResolvedFolder resolved = ResolveFolder(part, sub);
        if (resolved.Path)
            (resolved.OnSDCard ? ImportFolderSDCard : ImportFolderFlash) = *resolved.Path;
    }
    return true;
}
