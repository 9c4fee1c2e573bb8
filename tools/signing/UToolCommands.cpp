/*
 * Runs one signing tool. The first argument picks a command from Commands and the remaining
 * arguments go to it. Exceptions thrown by the command become exit codes and messages on stderr.
 */
#include "tools/signing/UToolCommands.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace ToolCommands {

int Run(int argc, char** argv, const char* Tool, const char* Usage, const QList<QPair<QString, TCommand>>& Commands) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    try {
        // EToolUsage derives from std::runtime_error, so its handler must stay ahead of the
        // std::exception one. It falls through to the usage text, as an unknown or missing command
        // does.
        for (const auto& [name, run] : Commands)
            if (name == command)
                return run(args);
    } catch (const EToolUsage&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", Tool, e.what());
        return 1;
    }
    std::fputs(Usage, stderr);
    return 2;
}

TCryptoApiKey ReadPrivateKey(const QString& Path) {
    QFile pem(Path);
    if (!pem.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1").arg(Path).toStdString());
    // Parsing the PEM and rejecting a file without an RSA key are left to TCryptoApiKey.
    return TCryptoApiKey::FromPrivateKeyPem(pem.readAll());
}

} // namespace ToolCommands
