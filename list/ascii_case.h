#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstring>

// Letter case of ASCII bytes. Most names are plain ASCII, and for them case folding is just
// lowering A to Z: the list, the right drop and the filter take that short way instead of
// converting each name to text.
namespace kestrama {

inline char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Whether every byte is below 0x80; eight bytes at a time, the last eight overlapping, since
// a sort reads a name at every level.
inline bool isAscii(QByteArrayView bytes) {
    quint64 high = 0;
    const qsizetype size = bytes.size();
    if (size < 8) {
        for (qsizetype i = 0; i < size; ++i) high |= uchar(bytes[i]);
    } else {
        quint64 eight;
        for (qsizetype i = 0; i < size - 8; i += 8) {
            std::memcpy(&eight, bytes.data() + i, 8);
            high |= eight;
        }
        std::memcpy(&eight, bytes.data() + size - 8, 8);
        high |= eight;
    }
    return (high & 0x8080808080808080ull) == 0;
}

// The bytes with A to Z lowered; shares the original bytes when there is nothing to change.
inline QByteArray asciiLowered(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (asciiLower(bytes[i]) != bytes[i]) {
            QByteArray lowered = bytes;
            for (qsizetype j = i; j < lowered.size(); ++j) lowered[j] = asciiLower(lowered[j]);
            return lowered;
        }
    }
    return bytes;
}

}  // namespace kestrama
