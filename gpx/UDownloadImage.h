#pragma once
#include <QString>

// A picture a geocache description shows: its web reference and, once fetched, the local file.
class TDownloadImage {
public:
    // The reference is kept trimmed.
    explicit TDownloadImage(const QString& URL) : FURL(URL.trimmed()) {}

    [[nodiscard]] const QString& URL() const { return FURL; }
    [[nodiscard]] const QString& LocalPath() const { return FLocalPath; }
    void SetLocalPath(const QString& Value) { FLocalPath = Value; }

private:
    QString FURL;
    QString FLocalPath;
};
