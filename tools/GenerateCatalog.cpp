// trekora-gencatalog ITEMS OUTPUT: writes a synthetic catalogue of ITEMS items in the catalogue format.
#include "tools/catalog/UCatalogGenerator.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool ok = false;
    const int items = args.size() == 3 ? args[1].toInt(&ok) : 0;
    if (!ok || items < 0) {
        std::fprintf(stderr, "usage: trekora-gencatalog ITEMS OUTPUT\n");
        return 2;
    }
    if (!CatalogGenerator::WriteFile(args[2], items)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
