#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace kestrama {

// FNV-1a: short, and spreads path names well enough for an open-addressing table.
inline quint64 byteHash(QByteArrayView bytes) {
    quint64 hash = 14695981039346656037ull;
    for (const char c : bytes) hash = (hash ^ uchar(c)) * 1099511628211ull;
    return hash;
}

}  // namespace kestrama
