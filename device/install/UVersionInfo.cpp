/*
 * Works out how much room each top-level folder of one zip archive needs. GetZipFileInfo empties
 * the required list, then walks every file entry from TZipReader and adds its
 * BlockRoundedSizeEmptyFree size to the TSpace for its first path part, which NeedRequiredSpace
 * finds or makes. SumTotalRequiredSpace then adds up all folder totals with SaturatingAdd.
 */
#include "device/install/UVersionInfo.h"

#include "device/install/UZipReader.h"
#include "platform/USaturating.h"

#include <QFileInfo>

TSpace* TSpaceList::Find(const QString& Directory) const {
    for (const auto& space : FList)
        if (space->Directory() == Directory)
            return space.get();
    return nullptr;
}

// The returned pointer stays valid as the list grows, since each TSpace lives in its own
// unique_ptr, but not past Clear.
TSpace* TVersionInfo::NeedRequiredSpace(const QString& Directory) {
    if (TSpace* existing = FRequiredSpaceList.Find(Directory))
        return existing;
    auto space = std::make_unique<TSpace>(Directory);
    TSpace* result = space.get();
    FRequiredSpaceList.Add(std::move(space));
    return result;
}

qint64 TVersionInfo::SumTotalRequiredSpace() const {
    qint64 total = 0;
    for (int i = 0; i < FRequiredSpaceList.Count(); ++i)
        total = SaturatingAdd(total, FRequiredSpaceList.GetItem(i)->TotalSize());
    return total;
}

bool TVersionInfo::GetZipFileInfo() {
    // Cleared first, so every false return leaves an empty list.
    FRequiredSpaceList.Clear();
    if (FFileName.isEmpty() || !QFileInfo(FFileName).isFile())
        return false;
    const TZipReader reader(FFileName);
    if (!reader.IsOpen())
        return false;
    for (const TZipEntryInfo& entry : reader.Entries()) {
        if (entry.IsDirectory)
            continue;
        // Folder keys are written with "\" as the device's own lists are.
        QString name = entry.Name;
        // For example "maps/eu/a.img" becomes "maps\eu\a.img" under key "maps", and "readme.txt"
        // with no separator is its own key.
        name.replace(QLatin1Char('/'), QLatin1Char('\\'));
        const qsizetype slash = name.indexOf(QLatin1Char('\\'));
        TSpace* space = NeedRequiredSpace(slash < 0 ? name : name.left(slash));
        space->SetFileCount(space->FileCount() + 1);
        space->SetTotalSize(SaturatingAdd(space->TotalSize(), BlockRoundedSizeEmptyFree(entry.Size)));
    }
    return true;
}
