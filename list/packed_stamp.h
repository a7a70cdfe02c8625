#pragma once

#include <QtGlobal>
#include <array>
#include <cstring>

namespace kestrama {

class StampText;

// A timestamp text in six bytes: the usual form "yyyy.mm.dd hh:mm:ss" as the number
// yyyymmddhhmmss plus one, 0 for the empty text, and any other text as the place of its
// copy in a pool beside (flagged by the top bit). A million rows need no 19 characters each.
class PackedStamp {
public:
    static constexpr quint64 kPoolFlag = quint64(1) << 47;

    quint64 value() const {
        quint64 v = 0;
        std::memcpy(&v, bytes_.data(), bytes_.size());
        return v;
    }
    void setValue(quint64 v) { std::memcpy(bytes_.data(), &v, bytes_.size()); }

    // The number of a text in the usual form, or 0 when it has another form.
    static quint64 numberOf(const StampText& text);
    // The text of such a number.
    static StampText textOf(quint64 number);

private:
    std::array<char, 6> bytes_{};  // little-endian, like the machines this runs on
};

}  // namespace kestrama
