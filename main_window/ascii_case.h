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

// Whether every byte is below 0x80; eight bytes at a time, since a sort reads a name at
// every level.
inline bool isAscii(QByteArrayView bytes) {
    quint64 high = 0;
    qsizetype i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        quint64 eight;
        std::memcpy(&eight, bytes.data() + i, 8);
        high |= eight;
    }
    for (; i < bytes.size(); ++i) high |= uchar(bytes[i]);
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
