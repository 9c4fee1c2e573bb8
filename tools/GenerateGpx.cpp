// trekora-gengpx POINTS OUTPUT: writes a synthetic GPX file with POINTS track and route points.
#include "tools/gpx/UGpxGenerator.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool ok = false;
    const qlonglong points = args.size() == 3 ? args[1].toLongLong(&ok) : 0;
    if (!ok || points < 0) {
        std::fprintf(stderr, "usage: trekora-gengpx POINTS OUTPUT\n");
        return 2;
    }
    if (!GpxGenerator::WriteFile(args[2], points)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
