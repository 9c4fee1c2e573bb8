#pragma once
// The generated catalogue the presenter's benchmarks work on: written by the catalogue generator into
// a download folder of a temporary folder, which also holds the registry hives of the run, and the
// identifiers it lists, read back from the file.
#include "foundation/UParameter.h"
#include "tools/catalog/UCatalogGenerator.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>

struct TGeneratedCatalog {
    // Ends in "/"; the settings' download folder, where the catalogue is loaded from.
    QString Download;
    QStringList Identifiers;
};

// False, with a message on stderr, when the catalogue cannot be written or read back.
inline bool WriteGeneratedCatalog(const QTemporaryDir& Work, int Items, TGeneratedCatalog& Catalog) {
    Catalog.Download = Work.path() + "/download/";
    QDir().mkpath(Catalog.Download);
    QDir().mkpath(Work.path() + "/reg");
    qputenv("TREKORA_REGISTRY_DIR", (Work.path() + "/reg").toLocal8Bit());
    if (!CatalogGenerator::WriteFile(Catalog.Download + "Cat5.xml", Items)) {
        std::fprintf(stderr, "cannot write the catalogue\n");
        return false;
    }
    QFile written(Catalog.Download + "Cat5.xml");
    if (!written.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the catalogue\n");
        return false;
    }
    const QString text = QString::fromUtf8(written.readAll());
    const QRegularExpression identifier(QStringLiteral("<Identifier>([^<]+)</Identifier>"));
    for (const QRegularExpressionMatch& match : identifier.globalMatch(text))
        Catalog.Identifiers << match.captured(1);
    Catalog.Identifiers.removeDuplicates();
    TFCParameter& settings = TFCParameter::Instance();
    settings.SetInternetDownloadDir(Catalog.Download);
    settings.HDDSearchPathList().clear();
    return true;
}
