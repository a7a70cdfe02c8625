/*
 * Appends length-prefixed byte strings to large blocks and returns a reference that packs the
 * block number with the offset. add writes the header and bytes into room taken by reserve, which
 * opens a new block when the last one lacks space.
 */
#include "list/name_store.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kestrama {

char* NameStore::reserve(qsizetype bytes, Ref& ref) {
    // A string that does not fit opens a new block; the rest of the old block stays unused.
    if (blocks_.empty() || blocks_.back().size - blocks_.back().used < bytes) {
        if (blocks_.size() >= blockLimit_) throw std::length_error("name store full");
        // Block 0, offset 0 would read as the empty string: the first block skips a byte.
        const qsizetype skip = blocks_.empty() ? 1 : 0;
        // A string longer than a block gets a block of its own.
        const qsizetype size = std::max(bytes + skip, kBlockSize);
        blocks_.push_back({std::make_unique<char[]>(std::size_t(size)), size, skip});
    }
    Block& block = blocks_.back();
    // Example: block 2, offset 300 gives (2 << 20) | 300. The offset fits in 20 bits because it is
    // taken before the bytes are counted.
    ref = Ref((blocks_.size() - 1) << kOffsetBits) | Ref(block.used);
    char* at = block.data.get() + block.used;
    block.used += bytes;
    return at;
}

NameStore::Ref NameStore::add(QByteArrayView first, QByteArrayView second) {
    const qsizetype length = first.size() + second.size();
    if (length == 0) return kEmpty;
    // At 65535 bytes or more the 0xFFFF mark is followed by a four-byte length.
    const bool isLong = length >= kLongLength;
    const qsizetype header = isLong ? 6 : 2;
    Ref ref = kEmpty;
    char* at = reserve(header + length, ref);
    const quint16 shortLength = isLong ? kLongLength : quint16(length);
    std::memcpy(at, &shortLength, 2);
    if (isLong) {
        const quint32 longLength = quint32(length);
        std::memcpy(at + 2, &longLength, 4);
    }
    if (!first.isEmpty()) std::memcpy(at + header, first.data(), std::size_t(first.size()));
    if (!second.isEmpty())
        std::memcpy(at + header + first.size(), second.data(), std::size_t(second.size()));
    storedBytes_ += header + length;
    return ref;
}

QByteArrayView NameStore::longView(const char* at) {
    quint32 longLength = 0;
    std::memcpy(&longLength, at + 2, 4);
    return {at + 6, qsizetype(longLength)};
}

void NameStore::clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    storedBytes_ = 0;
}

}  // namespace kestrama
