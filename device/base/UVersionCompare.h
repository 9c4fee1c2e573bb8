#pragma once
#include <QString>

// Dotted versions ("2.3.1.415", "2019.2") compared part by part as numbers, so 2.10 is newer than
// 2.9. A part that is no number reads as 0 ("x.y" is 0.0) and a missing part counts as 0, so "2.3"
// equals "2.3.0.0" and is older than "2.3.1.415". Used wherever the program asks whether one
// offered version is newer than another: program updates, catalogue items and newest maps.
[[nodiscard]] int CompareDottedVersions(const QString& Left, const QString& Right);

// Display versions of catalogue items ("2024.03", "2.10", "1.2b"): as CompareDottedVersions, with
// leading zeros part of the number ("02" is 2) and numbers of any length, except that a part that
// is no number is compared as text with the other side's part (ordinal, letter case counts), so
// "1.2a" and "1.2b" are different editions. Used for the versions within an item group and the
// newest-maps offer.
[[nodiscard]] int CompareItemVersions(const QString& Left, const QString& Right);

// Left is a newer version than Right.
[[nodiscard]] inline bool IsNewerVersion(const QString& Left, const QString& Right) {
    return CompareDottedVersions(Left, Right) > 0;
}
