// The demo's registry hives.
#include "platform/CommaText.h"
#include "platform/URegistry.h"
#include "tools/demo/UDemoEnvironment.h"

#include <QByteArray>
#include <optional>

namespace {
// The hives are found through the registry folder variable; the caller's value comes back after.
class TRegistryFolder {
public:
    explicit TRegistryFolder(const QString& Folder) {
        if (qEnvironmentVariableIsSet("TREKORA_REGISTRY_DIR"))
            FOld = qgetenv("TREKORA_REGISTRY_DIR");
        qputenv("TREKORA_REGISTRY_DIR", Folder.toLocal8Bit());
    }
    ~TRegistryFolder() {
        if (FOld)
            qputenv("TREKORA_REGISTRY_DIR", *FOld);
        else
            qunsetenv("TREKORA_REGISTRY_DIR");
    }
    TRegistryFolder(const TRegistryFolder&) = delete;
    TRegistryFolder& operator=(const TRegistryFolder&) = delete;

private:
    std::optional<QByteArray> FOld;
};

const QString MainKey = QStringLiteral("\\Software\\Trekora\\Trekora");
// Where nothing answers: every address the program would fetch from stays on this machine.
const QString Nowhere = QStringLiteral("http://127.0.0.1:9");
} // namespace

bool DemoEnvironment::WriteSettings(const QString& Folder, QString& Error) {
    const TRegistryFolder hives(Folder + QLatin1String(RegistryFolder));
    try {
        // What an administrator sets for every user: the update and shop servers, and the demo's
        // language and folders. The program reads the machine's values first and the user's over
        // them, so a user hive that was set aside as damaged still leads to the demo's catalogue.
        TRegistry machine(rkLocalMachine);
        if (!machine.OpenKey(MainKey, true))
            throw ERegistryException("cannot open the settings key");
        machine.WriteString(QStringLiteral("UpdateUrl"), Nowhere + QStringLiteral("/wayhub/update/wayhub_update.xml"));
        machine.WriteInteger(QStringLiteral("LanguageID"), 1); // English
        machine.WriteString(QStringLiteral("InternetDownloadDir"), Folder + QLatin1String(DownloadFolder) + u'/');
        if (!machine.OpenKey(MainKey + QStringLiteral("\\BackupMgr"), true))
            throw ERegistryException("cannot open the backup key");
        machine.WriteString(QStringLiteral("DefaultBackupDir"), Folder + QLatin1String(BackupFolder) + u'/');
        if (!machine.OpenKey(MainKey + QStringLiteral("\\Shop"), true))
            throw ERegistryException("cannot open the shop key");
        machine.WriteString(QStringLiteral("ShopBaseURL"), Nowhere + QStringLiteral("/shop/"));

        // The search folders are the user's alone: a user hive without them searches the documents
        // folder, whatever the machine's hive says.
        TRegistry user(rkCurrentUser);
        if (!user.OpenKey(MainKey, true))
            throw ERegistryException("cannot open the settings key");
        user.WriteString(QStringLiteral("SearchPaths"),
                         CommaText::join({Folder + QLatin1String(PackagesFolder) + u'/'}));
    } catch (const ERegistryException& e) {
        Error = QStringLiteral("cannot write the settings: %1").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}
