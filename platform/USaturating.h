#pragma once
#include <concepts>
#include <limits>

// Sums of sizes read from outside (archives, catalogues) stop at the type's limit instead of
// wrapping round to a small or negative figure.
template <std::integral T> [[nodiscard]] constexpr T SaturatingAdd(T A, T B) {
    T sum{};
    if (!__builtin_add_overflow(A, B, &sum))
        return sum;
    return B < T{} ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

// A - B, stopping at the type's limit the same way.
template <std::integral T> [[nodiscard]] constexpr T SaturatingSub(T A, T B) {
    T difference{};
    if (!__builtin_sub_overflow(A, B, &difference))
        return difference;
    return B < T{} ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}
