#pragma once

#include <array>
#include <cstddef>

namespace kestrama {

// Which of the two trees the list compares: the left one, dropped first, or the right one.
enum class Side { Left, Right };

inline constexpr Side kSides[] = {Side::Left, Side::Right};

constexpr Side otherSide(Side side) {
    return side == Side::Left ? Side::Right : Side::Left;
}

// One value for each side, addressed by the side.
template <typename T>
struct BySide {
    std::array<T, 2> values{};

    T& operator[](Side side) { return values[std::size_t(side)]; }
    const T& operator[](Side side) const { return values[std::size_t(side)]; }
};

}  // namespace kestrama
