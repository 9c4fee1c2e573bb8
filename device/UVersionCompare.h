#pragma once
#include <QString>

// Dotted versions ("2.3.1.415", "2019.2") compared part by part as numbers, so 2.10 is newer than
// 2.9. A part that is no number reads as 0 ("x.y" is 0.0) and a missing part counts as 0, so "2.3"
// equals "2.3.0.0" and is older than "2.3.1.415". Used wherever the program asks whether one
// offered version is newer than another: program updates, catalogue items and newest maps.
[[nodiscard]] int CompareDottedVersions(const QString& Left, const QString& Right);

// Left is a newer version than Right.
[[nodiscard]] inline bool IsNewerVersion(const QString& Left, const QString& Right) {
    return CompareDottedVersions(Left, Right) > 0;
}
