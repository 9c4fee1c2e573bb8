#pragma once
#include "device/install/UZipFileSource.h"
#include "foundation/UGuiInterfaces.h"
#include "foundation/UInternetInterface.h"
#include "platform/DateTime.h"

#include <QString>

#include <cstdint>
#include <functional>

// Splits one progress sink into equal partitions, so that work made of several steps (files, an
// item and its dependents, a copy and a deletion) reports one rising percentage. Used by one
// thread at a time; the sink decides how the figure reaches the user interface.
class TProgressController : public IProgressController {
public:
    // Starts in partition 1 at 0 %. The handler is not owned (nullptr: no sink).
    TProgressController(IProgress* TotalProgressHandler, uint32_t PartitionCount);

    // PercentDone (at most 100) of the current partition becomes an overall percentage, rounded
    // half to even. Without a sink Aborted is left as the caller set it.
    void SetProgress(uint8_t PercentDone, bool& Aborted) override;
    // Never moves past the last partition.
    void NextPartition() override;
    // Back to partition 1 at 0 %.
    void SetPartitionCount(uint32_t PartitionCount) override;
    [[nodiscard]] uint32_t GetPartitionCount() const override { return FPartitionCount; }
    void SetProgressHandler(IProgress* ProgressHandler) override { FTotalProgressHandler = ProgressHandler; }

    // The last overall percentage.
    [[nodiscard]] uint8_t GetTotalPercentDone() const { return FTotalPercentDone; }
    [[nodiscard]] uint32_t GetPartition() const { return FPartition; }

private:
    IProgress* FTotalProgressHandler;
    uint32_t FPartitionCount = 0;
    uint32_t FPartition = 1;
    uint8_t FTotalPercentDone = 0;
    double FFullPartitionRatio = 0;
};

// The free bytes of the volume holding a path; -1 when unknown.
using TFreeSpaceProbe = std::function<int64_t(const QString& Path)>;

// Downloads that replace their target only once complete, and the catalogue download.
class TDownloadController {
public:
    // Download failed (10000), could not be put in place (10001), cancelled (10002).
    static constexpr int DownloadFailed = 10000;
    static constexpr int MoveFailed = 10001;
    static constexpr int DownloadCancelled = 10002;

    // Net: the HTTP client's services for every request of these routines.
    //
    // Downloads SourceURL into the program's private temporary folder (under a name of its own, so
    // downloads of one name at the same time never share it), then replaces DestPath + FileName with
    // it (DestPath ends with "/"); a failed or cancelled download leaves an existing target as it
    // was. 0, 10000-10002, the file errors 2, 3, 5, 13 and 29, or the HTTP client's code (an HTTP
    // status, a socket error, 1460, 223). An existing read-only target gives 5. Credentials, when
    // given, go with the request as basic authentication. The body may never be larger than MaxBytes
    // (above 0) nor than the free space of the temporary folder's or DestPath's volume: a larger one,
    // announced or delivered, ends the download with 223 and leaves nothing. FreeSpace, when given,
    // answers the free bytes of the volume holding a path (-1: unknown) in place of the file system.
    [[nodiscard]] static int GetInternetFileOverTempDir(const TInternetServices& Net, const QString& SourceURL,
                                                        const QString& DestPath, const QString& FileName,
                                                        IProgress* Progress,
                                                        const TInternetCredentials& Credentials = {},
                                                        int64_t MaxBytes = 0, const TFreeSpaceProbe& FreeSpace = {});
    // Fetches "Cat5.zip" from CatalogURL and unpacks its "Cat5.xml" into DownloadDir (replacing the
    // old one only with a complete copy). CatalogLastModified is the server's time of the file, or
    // now when the server does not tell. True when the archive arrived, also when it holds no
    // catalogue; false when the download or the unpacking failed, when the archive is larger than
    // CatalogFile::MaxArchiveBytes or its catalogue declares more than CatalogFile::MaxBytes. The
    // archive comes with Progress, whose cancel ends it.
    [[nodiscard]] static bool GetLatestCatalog(const TInternetServices& Net, const QString& CatalogURL,
                                               const QString& DownloadDir, TDateTime& CatalogLastModified,
                                               IProgress* Progress = nullptr);

    // The cap of a download whose size is announced (a catalogue's Size, an update's download-size):
    // that size (bounded as BoundedAnnouncedSize says) with a margin; 0 (no cap of its own) for an
    // unknown size.
    [[nodiscard]] static int64_t AnnouncedSizeCap(int64_t Announced);
};

// A size from outside (a catalogue's Size, an update's download-size, a server's content length)
// as the program keeps it: bounded as the sizes archives declare are, so that no sum of a few
// million of them can overflow and no medium ever seems large enough for one past the bound.
// Below 0 reads as 0 (unknown), above MaxDeclaredZipBytes as that bound.
[[nodiscard]] constexpr int64_t BoundedAnnouncedSize(int64_t Size) {
    return Size <= 0 ? 0 : Size > int64_t(MaxDeclaredZipBytes) ? int64_t(MaxDeclaredZipBytes) : Size;
}
// The same of a decimal text (blanks around it allowed): 0 when it is empty, no number or
// negative; a number of digits past what 64 bits hold is past the bound too.
[[nodiscard]] int64_t BoundedAnnouncedSize(const QString& Text);
