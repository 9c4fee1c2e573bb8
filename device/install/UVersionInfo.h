#pragma once
#include "device/base/ULocations.h"

#include <QMap>
#include <QString>
#include <memory>
#include <vector>

// Room the files of one top-level folder of an archive need.
class TSpace {
public:
    explicit TSpace(const QString& Directory) : FDirectory(Directory) {}
    [[nodiscard]] QString Directory() const { return FDirectory; }
    [[nodiscard]] int FileCount() const { return FFileCount; }
    void SetFileCount(int FileCount) { FFileCount = FileCount; }
    // Bytes; 64-bit so that a map of several GiB does not wrap.
    [[nodiscard]] qint64 TotalSize() const { return FTotalSize; }
    void SetTotalSize(qint64 TotalSize) { FTotalSize = TotalSize; }

private:
    QString FDirectory;
    int FFileCount = 0;
    qint64 FTotalSize = 0;
};

// Owns its entries.
class TSpaceList {
public:
    void Add(std::unique_ptr<TSpace> Space) { FList.push_back(std::move(Space)); }
    void Clear() { FList.clear(); }
    // The first entry whose folder equals Directory exactly (letter case counts); nullptr when none.
    [[nodiscard]] TSpace* Find(const QString& Directory) const;
    [[nodiscard]] int Count() const { return static_cast<int>(FList.size()); }
    [[nodiscard]] TSpace* GetItem(int Index) const { return FList.at(static_cast<size_t>(Index)).get(); }

private:
    std::vector<std::unique_ptr<TSpace>> FList;
};

// Path -> location.
using TMediumTypeList = QMap<QString, TMediumTypeLocation>;

// Estimates, folder by folder, how much room the contents of one zip archive need.
class TVersionInfo {
public:
    TVersionInfo() = default;
    TVersionInfo(const TVersionInfo&) = delete;
    TVersionInfo& operator=(const TVersionInfo&) = delete;

    [[nodiscard]] QString Identifier() const { return FIdentifier; }
    void SetIdentifier(const QString& Identifier) { FIdentifier = Identifier; }
    [[nodiscard]] QString URL() const { return FURL; }
    void SetURL(const QString& URL) { FURL = URL; }
    [[nodiscard]] QString FilePathAndName() const { return FFileName; }
    void SetFileName(const QString& FileName) { FFileName = FileName; }
    [[nodiscard]] TMediumTypeList& MediumTypeList() { return FMediumTypeList; }
    [[nodiscard]] TSpaceList& RequiredSpaceList() { return FRequiredSpaceList; }
    [[nodiscard]] TSpaceList& FreeableSpaceList() { return FFreeableSpaceList; }

    // Fills RequiredSpaceList from the archive, keyed by each entry's top-level folder (a file at
    // the top is its own key); every file counts its size rounded up to 8192 bytes, an empty one 0.
    // False, with an empty list, when there is no name, no file or no valid zip archive.
    bool GetZipFileInfo();
    // The entry of that folder, made when missing.
    TSpace* NeedRequiredSpace(const QString& Directory);
    [[nodiscard]] qint64 SumTotalRequiredSpace() const;

private:
    QString FIdentifier;
    TMediumTypeList FMediumTypeList;
    QString FFileName;
    QString FURL;
    TSpaceList FRequiredSpaceList;
    TSpaceList FFreeableSpaceList;
};
