#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class QTemporaryDir;

// The package inside a user POI package: the outer package's entry named like the item's identifier
// (any letter case), itself a zip package, which is what goes onto the medium. It is extracted into
// a private temporary folder that goes with this object.
class TInnerPackage {
public:
    TInnerPackage();
    ~TInnerPackage();
    TInnerPackage(const TInnerPackage&) = delete;
    TInnerPackage& operator=(const TInnerPackage&) = delete;

    // 0 when the inner package lies at Path(); 2 when the outer package or that entry is missing,
    // 50 when the identifier is no plain name, 82 when no temporary folder can be made, 112 when
    // the temporary folder has no room for it, else the outer package's own result (13 for a
    // damaged one).
    [[nodiscard]] int Extract(const QString& ZipFile, const QByteArray& Password, const QString& Identifier);
    [[nodiscard]] const QString& Path() const { return FPath; }

    // The uncompressed sizes of the files the inner package's directory lists, read through the
    // outer package without unpacking the inner one anywhere (a space estimate). 0, or the codes of
    // Extract; 13 for an inner package that is no readable zip archive.
    [[nodiscard]] static int ReadFileSizes(const QString& ZipFile, const QByteArray& Password,
                                           const QString& Identifier, QList<qint64>& Sizes);

private:
    std::unique_ptr<QTemporaryDir> FFolder;
    QString FPath;
};
