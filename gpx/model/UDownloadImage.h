#pragma once
#include "foundation/UInternetSettings.h"

#include <QString>
#include <cstdint>

class IProgress;
class TPicture;

// A picture a geocache description shows: its web reference and, once fetched, the local file.
class TDownloadImage {
public:
    // The most a picture may weigh on the wire; a larger one counts as not downloaded.
    static constexpr int64_t MaxDownloadBytes = 16 * 1024 * 1024;

    // The reference is kept trimmed.
    explicit TDownloadImage(const QString& URL) : FURL(URL.trimmed()) {}

    [[nodiscard]] const QString& URL() const { return FURL; }
    [[nodiscard]] const QString& LocalPath() const { return FLocalPath; }
    void SetLocalPath(const QString& Value) { FLocalPath = Value; }

    // The folder pictures are fetched into: "Trekora/" in the program's private temporary folder;
    // empty when there is none.
    [[nodiscard]] static QString DownloadFolder();

    // Fetches the picture through Net into the download folder under the reference's file name, made unique;
    // 0 and LocalPath set, or the error with no file left: 13 for an empty reference or a file
    // name that is no plain name, 82 when the folder cannot be made, else the download's code
    // (1223 when the sink aborted, 223 for a picture above MaxDownloadBytes).
    [[nodiscard]] int Download(const TInternetServices& Net, IProgress* Progress);
    // Whether the picture must become a JPEG first: a GIF or a bitmap. Without a picture the local
    // file's extension decides, else the reference's.
    [[nodiscard]] bool ConversionNeeded(const TPicture* Picture) const;
    // Deletes the local file; LocalPath is emptied when that succeeds.
    void DeleteLocalFile();

private:
    QString FURL;
    QString FLocalPath;
};
