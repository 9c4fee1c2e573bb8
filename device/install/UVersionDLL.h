#pragma once
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>

class IFileOperation;

// The identifier files of a storage (the device's flash or a prepared card), in its folder
// "MirtIdentifiers": "Version.DLL", one installed item's identifier per line, and "Lastmodified.dll",
// per line an identifier, a tab and the item's date. Both are text with CR LF line ends, in
// Windows-1252 unless the file starts with a byte-order mark (UTF-8 or UTF-16), in which case it is
// read in that encoding and written back in it, mark included.
//
// BasePath is the storage's root; the files are read and written only through FileAccess, the
// storage's file operations, and each write replaces the whole file in one step. A file that exists
// but cannot be read or decoded is never rewritten: the list of what is installed is the user's data.
// Identifiers are compared without regard to letter case.
class TVersionDLL {
public:
    // Both files grow by a line per installed item: an identifier (with a tab and a date of some 22
    // characters in "Lastmodified.dll"), at most about 120 bytes in UTF-16. 8 MiB holds some 70,000
    // items, several times what the largest catalogue offers; a larger file is not read (it counts
    // as unreadable, so it is never written back either).
    static constexpr qint64 MaxFileBytes = 8 * 1024 * 1024;

    // The lines of "Version.DLL"; empty when it is missing, unreadable or empty.
    [[nodiscard]] static QStringList GetInstalledIdentifiers(IFileOperation& FileAccess, const QString& BasePath);
    // Whether "Version.DLL" lists Identifier; false on any read error.
    [[nodiscard]] static bool IsIdentifierInstaller(IFileOperation& FileAccess, const QString& BasePath,
                                                    const QString& Identifier);
    // The date recorded for Identifier; 0 when the file cannot be read, has no such line or the
    // date does not convert.
    [[nodiscard]] static TDateTime GetLastModifiedDate(IFileOperation& FileAccess, const QString& BasePath,
                                                       const QString& Identifier);
    // Lists Identifier in "Version.DLL" (made with its folder when missing); true when it was
    // added and written, false when it was listed already or could not be written. A date above 0
    // is recorded for it in "Lastmodified.dll" in any case, without changing the answer.
    static bool SetIdentifier(IFileOperation& FileAccess, const QString& BasePath, const QString& Identifier,
                              TDateTime LastModifiedDate);
    // Drops every line of "Version.DLL" that is Identifier and every line of "Lastmodified.dll"
    // with a field that is Identifier (see StringIncludesIdentifier). True when every file present
    // was read and written back; false when neither exists.
    static bool RemoveIdentifier(IFileOperation& FileAccess, const QString& BasePath, const QString& Identifier);
    // Whether one field of StringToCheck equals Identifier: fields are parted by tabs, spaces and
    // other control characters, and double quotes group a field ("" standing for a quote).
    [[nodiscard]] static bool StringIncludesIdentifier(const QString& StringToCheck, const QString& Identifier,
                                                       Qt::CaseSensitivity Sensitivity = Qt::CaseSensitive);

    // Dates as US English settings write them: "3/15/2024 2:05:09 PM", the time left out at
    // exactly midnight.
    [[nodiscard]] static QString DateToText(TDateTime Date);
    // Reads such a text tolerantly (one- or two-digit month, day and two-digit years, time with or
    // without seconds, 12- or 24-hour); 0 when it does not convert.
    [[nodiscard]] static TDateTime TextToDate(const QString& Text);
};
