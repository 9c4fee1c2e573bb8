#pragma once
#include <QByteArray>
#include <QString>

// Windows-1252, the code page of the device's ANSI files. Every byte decodes to one character; the
// five bytes the code page leaves undefined decode to the C1 control of the same value, so any byte
// sequence survives a decode/encode round trip. Characters the code page cannot hold encode as "?".
namespace Cp1252 {
[[nodiscard]] QString decode(const QByteArray& bytes);
[[nodiscard]] QByteArray encode(const QString& text);
} // namespace Cp1252
