// trekora-demo FOLDER [MAP-MIB]: writes the demo environment (a signed device, an SD card, a CD,
// a catalogue with its packages, settings and the device key) into FOLDER, which must not exist
// or be empty.
// trekora-demo --register-plugin LIB: registers the plug-in library LIB in the local-machine hive
// of the hives TREKORA_REGISTRY_DIR names (the demo's; it refuses to run without it).
#include "foundation/ULanguage.h"
#include "foundation/UPluginManager.h"
#include "tools/demo/UDemoEnvironment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {
int registerPlugin(const QString& Library) {
    if (qEnvironmentVariableIsEmpty("TREKORA_REGISTRY_DIR")) {
        std::fputs("trekora-demo: TREKORA_REGISTRY_DIR must name the demo's hives\n", stderr);
        return 2;
    }
    // The registry words its failures with the program's texts when they stand beside this tool.
    const QString texts = LanguageFileName(QCoreApplication::applicationDirPath() + "/trekora", "EN");
    if (QFileInfo::exists(texts))
        TLanguage::Instance()->Init(texts);
    try {
        TPluginManager registry;
        QString id;
        registry.RegisterPlugin(Library, id);
        std::printf("registered %s: %s\n", qPrintable(id), qPrintable(TPluginManager::GetFilename(id)));
        return 0;
    } catch (const EPluginError& error) {
        std::fprintf(stderr, "trekora-demo: %s\n", error.what());
        return 1;
    }
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--register-plugin"))
        return registerPlugin(args[2]);
    bool ok = args.size() == 2 || args.size() == 3;
    const int mapMiB = args.size() == 3 ? args[2].toInt(&ok) : 4;
    if (!ok || mapMiB < 0) {
        std::fputs("usage: trekora-demo FOLDER [MAP-MIB]\n       trekora-demo --register-plugin LIB\n", stderr);
        return 2;
    }
    QString error;
    if (!DemoEnvironment::Create(args[1], qint64(mapMiB) * 1024 * 1024, error)) {
        std::fprintf(stderr, "trekora-demo: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
