#pragma once
#include "tools/signing/UCryptoApiKey.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

// The frame the signing tools share: "tool COMMAND ARGUMENTS...". A command returns the exit code,
// throws EToolUsage for arguments it cannot take (usage, exit 2) and std::exception for a failure
// ("tool: message", exit 1).
namespace ToolCommands {

class EToolUsage : public std::runtime_error {
public:
    EToolUsage() : std::runtime_error("usage") {}
};

using TCommand = std::function<int(const QStringList& Arguments)>;

[[nodiscard]] int Run(int argc, char** argv, const char* Tool, const char* Usage,
                      const QList<QPair<QString, TCommand>>& Commands);
// The private key of a PEM file; throws for a file that cannot be read or holds no RSA key.
[[nodiscard]] TCryptoApiKey ReadPrivateKey(const QString& Path);

} // namespace ToolCommands
