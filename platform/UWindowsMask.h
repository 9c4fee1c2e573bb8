#pragma once
#include <QString>

// File-name masks as the program writes them ("*.*", "*.gpx", "Cat?.xml"), matched ignoring case.
// "*" stands for any run of characters, "?" for exactly one. As on the system the masks come from,
// a mask ending in ".*" also matches a name without that extension ("*.*" matches "README"), and a
// mask ending in "." matches only names without a dot.
[[nodiscard]] bool MatchesWindowsMask(const QString& name, const QString& mask);
