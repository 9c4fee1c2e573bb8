#pragma once
#include <QByteArray>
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
    // 50 when the identifier is no plain name, 82 when no temporary folder can be made, else the
    // outer package's own result (13 for a damaged one).
    [[nodiscard]] int Extract(const QString& ZipFile, const QByteArray& Password, const QString& Identifier);
    [[nodiscard]] const QString& Path() const { return FPath; }

private:
    std::unique_ptr<QTemporaryDir> FFolder;
    QString FPath;
};
