#pragma once
#include <QString>

// Whether a text from outside (catalogue, device file, zip, server) may be used as one file or
// folder name on its own: not empty, not "." or "..", and free of "/", "\", ":" and control
// characters. Anything else must never be joined into a path as a name.
[[nodiscard]] bool isPlainName(const QString& text);
