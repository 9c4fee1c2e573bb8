/*
 * Assigns letters in passes over the volume list, each pass offering one candidate letter to every
 * volume still without one. FGiven carries the result into the next call, so a volume that stays
 * is offered its old letter first and keeps it.
 */
#include "platform/UDriveLetters.h"

#include <QSet>

void TDriveLetters::assign(TVolumeList& Volumes) {
    QSet<QChar> used;
    QSet<QString> present;
    auto give = [&](TVolume& v, QChar letter) {
        // A volume already served, a null letter, or a letter taken earlier makes give do nothing,
        // so each later pass only fills gaps left by the earlier ones.
        if (!v.Letter.isNull() || letter.isNull() || used.contains(letter))
            return false;
        v.Letter = letter;
        used.insert(letter);
        return true;
    };
    auto lowestFree = [&]() {
        for (char c = 'C'; c <= 'Z'; ++c)
            if (!used.contains(QChar(c)))
                return QChar(c);
        return QChar();
    };

    for (TVolume& v : Volumes) {
        v.Letter = QChar();
        present.insert(v.DeviceId);
    }
    for (TVolume& v : Volumes)
        give(v, FGiven.value(v.DeviceId).Letter);

    // Letters of volumes that have gone, keyed by their disk; if two gone volumes shared a disk,
    // the one iterated last in hash order wins.
    QHash<QString, QChar> leftByDisk;
    for (auto it = FGiven.cbegin(); it != FGiven.cend(); ++it)
        if (!present.contains(it.key()))
            leftByDisk.insert(it->DiskId, it->Letter);
    for (TVolume& v : Volumes)
        give(v, leftByDisk.value(v.DiskId));
    for (TVolume& v : Volumes)
        give(v, v.PreferredLetter);
    // lowestFree answers a null QChar once C..Z are all used, which give refuses, so the remaining
    // volumes end this call with no letter.
    for (TVolume& v : Volumes)
        if (v.Kind != vkFixed)
            give(v, lowestFree());
    for (TVolume& v : Volumes)
        give(v, lowestFree());

    FGiven.clear();
    for (const TVolume& v : Volumes)
        if (!v.Letter.isNull())
            FGiven.insert(v.DeviceId, {v.Letter, v.DiskId});
}
