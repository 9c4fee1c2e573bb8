#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

class QMimeData;

// Program, system and shell routines. They keep no state of their own; folder answers end with "/".

// The program's "graphics/" folder next to the executable.
[[nodiscard]] QString GetGraphicsDirectory();
// The program's private temporary folder (see SpecialFolders::privateTempDir); empty when none can be made.
[[nodiscard]] QString GetTempDirectory();
// The folder of a special-folder kind (5 documents, 31 local application data; the other kinds map
// to the nearest desktop folder or to none), created when Create; false and empty when there is none.
bool GetSpecialFolderPath(uint8_t Kind, bool Create, QString& Path);
bool GetSpecialFolderPathW(uint8_t Kind, bool Create, QString& Path);
// Local application data + "Trekora/"; empty when the local application data folder is unknown.
[[nodiscard]] QString GetLocalAppDataDirectory();
// The program's operating-system checks: every system it runs on here is new enough.
[[nodiscard]] constexpr bool IsWindowsXPOrLater() {
    return true;
}
[[nodiscard]] constexpr bool IsWindowsVistaOrLater() {
    return true;
}

// FileName when nothing of that name exists, else "name(n).ext" with the first free n from 1.
[[nodiscard]] QString GetUniqueFileName(const QString& FileName);
// The desktop entry of the default web browser; false when none is configured.
bool GetDefaultBrowserPath(QString& Path);
// Opens an http/https (or "www.") address in the default browser.
bool OpenInDefaultBrowser(const QString& Parameters);
// Keep the machine and display awake while long device work runs, and let them sleep again.
void DisableStandby();
void EnableStandby();
// Appends the local paths of the files (and folders) of a drop; true when it held any.
bool GetDroppedFiles(const QMimeData* Drop, QStringList& List);
