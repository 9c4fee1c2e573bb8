#pragma once
#include <QString>

// Version information of program files and file digests.
//
// Program files here carry no embedded version resource: the running program's version comes from
// the build (the project version) and its other texts are fixed at build time; every other file
// answers empty texts.

// Kinds of GetVersionInfoField.
enum TVersionInfoKind {
    vikFileVersion = 0,      // four numbers: major.minor.release.build
    vikFileVersionShort = 1, // major.minor
    vikCompanyName = 2,
    vikFileDescription = 3,
    vikInternalName = 4,
    vikLegalCopyright = 5,
    vikLegalTrademarks = 6,
    vikOriginalFilename = 7,
    vikProductName = 8,
    vikProductVersion = 9,
    vikComments = 10
};

// One named text ("CompanyName", "ProductVersion" ...) of the file's version information, trimmed.
[[nodiscard]] QString GetVersionInfoString(const QString& FileName, const QString& Name);
// The file version as four numbers joined by "." (only the first two when Short).
[[nodiscard]] QString GetFileVersionNumber(const QString& FileName, bool Short);
// By kind as TVersionInfoKind lists them; any other kind gives an empty text.
[[nodiscard]] QString GetVersionInfoField(const QString& FileName, int Kind);
// GetVersionInfoField of the running program's own file.
[[nodiscard]] QString GetApplicationVersionInfo(int Kind);

// MD5 digest of the file's content as 32 lower-case hexadecimal digits; empty when the file cannot
// be read.
[[nodiscard]] QString GetFileMD5(const QString& FileName);
