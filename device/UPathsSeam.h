#pragma once
#include <QString>
#include <optional>

// Joins a relative backslash path under a native root; refuses "..", absolute and drive-qualified parts.
namespace PathsSeam {
[[nodiscard]] std::optional<QString> joinRelative(const QString& root, const QString& relative);
} // namespace PathsSeam
