#pragma once

#include <algorithm>
#include <cstring>

#include "list/comparison_list.h"
#include "list/packed_stamp.h"

namespace kestrama {

// Orders two timestamp texts to the minute: the first 16 characters ("yyyy.mm.dd hh:mm"),
// or the whole text when shorter, compared by character code. Negative when a is earlier,
// 0 for the same minute, positive when a is later. Pure text: a repeated hour at the end
// of daylight saving time compares exactly as its texts do.
inline int compareStampsToMinute(const StampText& a, const StampText& b) {
    constexpr int kMinutePrefix = 16;
    const int lengthA = std::min(a.length(), kMinutePrefix);
    const int lengthB = std::min(b.length(), kMinutePrefix);
    // memcmp compares unsigned bytes, which is the order of Latin-1 character codes.
    const int order = std::memcmp(a.data(), b.data(), std::size_t(std::min(lengthA, lengthB)));
    return order != 0 ? order : lengthA - lengthB;
}

// The same order on packed stamps, without making their texts: a stamp in the usual form
// is the number yyyymmddhhmmss + 1, whose digits stand in the order of the text's, so its
// minute is (number - 1) / 100. The empty text and the texts of other forms (in the pool)
// are compared as texts, which textOf(stamp) gives.
template <typename TextOf>
int compareStampsToMinute(PackedStamp a, PackedStamp b, TextOf textOf) {
    const quint64 x = a.value();
    const quint64 y = b.value();
    const auto usual = [](quint64 v) { return v != 0 && !(v & PackedStamp::kPoolFlag); };
    if (!usual(x) || !usual(y)) return compareStampsToMinute(textOf(a), textOf(b));
    const quint64 minuteX = (x - 1) / 100;
    const quint64 minuteY = (y - 1) / 100;
    return minuteX < minuteY ? -1 : minuteX > minuteY ? 1 : 0;
}

}  // namespace kestrama
