#include "app/requests/UDownloadFolderChange.h"

#include "device/controller/UCatalogController.h"
#include "device/install/UCatalogFile.h"
#include "foundation/UFormatText.h"
#include "foundation/ULanguage.h"
#include "foundation/UParameter.h"
#include "platform/UPaths.h"
#include "platform/UTestPoint.h"
#include "platform/WinErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString CatalogFileName = CatalogFile::Name();

// Two spellings of one folder ("/a/b" and "/a/b/", a link to it) share one catalogue, which must
// not be removed as the old copy.
bool sameFile(const QString& A, const QString& B) {
    const QString a = QFileInfo(A).canonicalFilePath();
    return !a.isEmpty() && a == QFileInfo(B).canonicalFilePath();
}

// The folder the user named, made with the folders above it that are missing.
int makeFolder(const QString& Folder) {
    if (!QDir::isAbsolutePath(Folder))
        return WinError::PathNotFound;
    return QDir().mkpath(Folder) ? WinError::Success : WinError::CannotMake;
}

} // namespace

int ChangeDownloadFolder(TFCParameter& Settings, const QString& OldPath, const QString& NewPath) {
    int code = makeFolder(NewPath);
    QString setAside;
    if (code == WinError::Success)
        code = TCatalogController::CopyCatalogFile(OldPath, NewPath, &setAside);
    TestPoint::Reach("catalogue:copied");
    if (code != WinError::Success && code != WinError::FileNotFound) {
        Settings.SetInternetDownloadDir(OldPath);
        return code;
    }
    Settings.SetInternetDownloadDir(NewPath);
    try {
        Settings.SaveFolderSettings();
    } catch (...) {
        Settings.SetInternetDownloadDir(OldPath);
        // The folder is not taken: a user's file set aside there for the copy gets its name back.
        if (!setAside.isEmpty()) {
            const QString copy = Paths::includeTrailingDelimiter(NewPath) + CatalogFileName;
            if (!sameFile(Paths::includeTrailingDelimiter(OldPath) + CatalogFileName, copy) && QFile::remove(copy))
                (void)CatalogFile::PutBackForeignFile(NewPath, setAside);
        }
        throw;
    }
    TestPoint::Reach("catalogue:stored");
    const QString oldFile = Paths::includeTrailingDelimiter(OldPath) + CatalogFileName;
    const QString newFile = Paths::includeTrailingDelimiter(NewPath) + CatalogFileName;
    if (code == WinError::Success && QFileInfo(newFile).isFile() && !sameFile(oldFile, newFile))
        QFile::remove(oldFile);
    return code;
}

QString DownloadDirNotChangedText(const QString& NewPath, const QString& OldPath, const QString& Reason) {
    return FormatText(LanguageText("String_DownloadDir_Not_Changed"),
                      {Paths::shortenedForMessage(NewPath), Paths::shortenedForMessage(OldPath), Reason});
}
