#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Small file writers of the demo tool. Each answers false when the file cannot be written; the
// caller reports which.
namespace DemoFiles {
// Writes Bytes to Path, creating its folders.
[[nodiscard]] bool write(const QString& Path, const QByteArray& Bytes);
// Lines in Windows-1252, each ended by CR LF, as the device's own files are.
[[nodiscard]] QByteArray ansiLines(const QStringList& Lines);

// One file of a zip package: its name below the archive root ("/" between folders) and content.
using TZipEntries = QList<QPair<QString, QByteArray>>;
// Writes a zip archive; large content is stored, the rest deflated.
[[nodiscard]] bool writeZip(const QString& Path, const TZipEntries& Entries);
// Bytes that do not compress, the same for the same seed: stand-in content of maps.
[[nodiscard]] QByteArray noise(qint64 Size, quint32 Seed);
} // namespace DemoFiles
