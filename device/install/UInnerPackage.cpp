#include "device/install/UInnerPackage.h"

#include "device/install/UZipExtractor.h"
#include "platform/PlainName.h"
#include "platform/UShellFolders.h"
#include "platform/WinErrors.h"

#include <QFileInfo>
#include <QTemporaryDir>

TInnerPackage::TInnerPackage() = default;
TInnerPackage::~TInnerPackage() = default;

int TInnerPackage::Extract(const QString& ZipFile, const QByteArray& Password, const QString& Identifier) {
    FPath.clear();
    if (ZipFile.isEmpty() || !QFileInfo(ZipFile).isFile())
        return WinError::FileNotFound;
    // The identifier names the inner package and its file: never a path.
    if (!isPlainName(Identifier))
        return WinError::NotSupported;

    TZipExtractor archive(ZipFile, Password);
    if (archive.OpenResult() != WinError::Success)
        return archive.OpenResult();

    // Not beside the package: its folder may be a read-only disc, and a package stored without
    // extension would be the very file the entry is named like.
    const QString temp = SpecialFolders::privateTempDir();
    if (temp.isEmpty())
        return WinError::CannotMake;
    FFolder = std::make_unique<QTemporaryDir>(temp + QStringLiteral("kml-XXXXXX"));
    if (!FFolder->isValid())
        return WinError::CannotMake;

    bool found = false;
    const int planned = archive.Plan([&](const TZipItem& Item) -> std::optional<TZipDestination> {
        if (found || Item.IsDirectory || Item.Name.compare(Identifier, Qt::CaseInsensitive) != 0)
            return TZipDestination{{}, {}, true};
        found = true;
        return TZipDestination{FFolder->path(), {Identifier}};
    });
    if (planned != WinError::Success)
        return planned;
    if (!found)
        return WinError::FileNotFound;
    IZipExtractEvents events;
    if (const int extracted = archive.Extract(events); extracted != WinError::Success)
        return extracted;
    FPath = FFolder->filePath(Identifier);
    return WinError::Success;
}
