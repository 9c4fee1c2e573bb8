#pragma once
#include <QByteArray>
#include <QString>

// Files the signing tools write. False when the file cannot be written.
namespace KeyFiles {
[[nodiscard]] bool WriteFile(const QString& Path, const QByteArray& Bytes);
// Created owner-only, so a private key is never readable by others, not even for a moment.
[[nodiscard]] bool WritePrivateFile(const QString& Path, const QByteArray& Bytes);
} // namespace KeyFiles
