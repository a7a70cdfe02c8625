#pragma once

#include <algorithm>
#include <cstring>

#include "main_window/comparison_list.h"

namespace common {

// Orders two timestamp texts to the minute: the first 16 characters ("yyyy.mm.dd hh:mm"),
// or the whole text when shorter, compared by character code. Negative when a is earlier,
// 0 for the same minute, positive when a is later. Pure text: a repeated hour at the end
// of daylight saving time compares exactly as its texts do.
inline int compareStampsToMinute(const kestrama::StampText& a, const kestrama::StampText& b) {
    constexpr int kMinutePrefix = 16;
    const int lengthA = std::min(a.length(), kMinutePrefix);
    const int lengthB = std::min(b.length(), kMinutePrefix);
    // memcmp compares unsigned bytes, which is the order of Latin-1 character codes.
    const int order = std::memcmp(a.data(), b.data(), std::size_t(std::min(lengthA, lengthB)));
    return order != 0 ? order : lengthA - lengthB;
}

}  // namespace common
