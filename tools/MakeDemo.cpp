// trekora-demo FOLDER [MAP-MIB]: writes the demo environment (a signed device, an SD card, a CD,
// a catalogue with its packages, settings and the device key) into FOLDER, which must not exist
// or be empty.
#include "tools/demo/UDemoEnvironment.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool ok = args.size() == 2 || args.size() == 3;
    const int mapMiB = args.size() == 3 ? args[2].toInt(&ok) : 4;
    if (!ok || mapMiB < 0) {
        std::fputs("usage: trekora-demo FOLDER [MAP-MIB]\n", stderr);
        return 2;
    }
    QString error;
    if (!DemoEnvironment::Create(args[1], qint64(mapMiB) * 1024 * 1024, error)) {
        std::fprintf(stderr, "trekora-demo: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
