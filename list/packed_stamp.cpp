/*
 * Converts between a timestamp text of the fixed 19-character form and a number, reading only the
 * digit places and checking every separator.
 */
#include "list/packed_stamp.h"

#include "list/comparison_list.h"

namespace kestrama {
namespace {

constexpr char kForm[] = "dddd.dd.dd dd:dd:dd";
constexpr int kFormLength = 19;

}  // namespace

quint64 PackedStamp::numberOf(const StampText& text) {
    if (text.length() != kFormLength) return 0;
    quint64 number = 0;
    for (int i = 0; i < kFormLength; ++i) {
        const char c = text.data()[i];
        if (kForm[i] != 'd') {
            if (c != kForm[i]) return 0;
        } else if (c >= '0' && c <= '9') {
            number = number * 10 + quint64(c - '0');
        } else {
            return 0;
        }
    }
    // The +1 keeps 0 free for a text of another form: "0000.00.00 00:00:00" gives 1.
    return number + 1;
}

StampText PackedStamp::textOf(quint64 number) {
    char text[kFormLength];
    // This undoes the +1. Digits are then filled from the right, one per 'd' place, and separators
    // are copied from the form.
    number -= 1;
    for (int i = kFormLength - 1; i >= 0; --i) {
        if (kForm[i] != 'd') {
            text[i] = kForm[i];
            continue;
        }
        text[i] = char('0' + number % 10);
        number /= 10;
    }
    return StampText::fromLatin1(text, kFormLength);
}

}  // namespace kestrama
