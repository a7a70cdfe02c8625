#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <cstring>
#include <memory>
#include <vector>

namespace kestrama {

// Byte strings kept one after the other in large blocks and named by a number, so that a
// million of them cost their bytes and little more: no heap block and no string header
// each. Nothing is removed singly; clear() gives everything back.
class NameStore {
public:
    using Ref = quint32;
    static constexpr Ref kEmpty = 0;  // the empty string; never stored

    // Throws std::length_error when the store is full (4 GiB of names; the drop that meets
    // it refuses the rest of its files) and std::bad_alloc when memory runs out.
    Ref add(QByteArrayView bytes) { return add(bytes, {}); }
    // Stores the two pieces as one string.
    Ref add(QByteArrayView first, QByteArrayView second);
    // Valid until clear() (or the store's end); never moves while more is added.
    QByteArrayView view(Ref ref) const {
        if (ref == kEmpty) return {};
        const char* at = blocks_[ref >> kOffsetBits].data.get() + (ref & kOffsetMask);
        quint16 shortLength = 0;
        std::memcpy(&shortLength, at, 2);
        if (shortLength != kLongLength) return {at + 2, qsizetype(shortLength)};
        return longView(at);
    }
    // Asks the processor to fetch a string ahead of its use: walks over many strings in
    // random order would otherwise wait for memory at each one.
    void prefetch(Ref ref) const {
        if (ref != kEmpty)
            __builtin_prefetch(blocks_[ref >> kOffsetBits].data.get() + (ref & kOffsetMask));
    }
    void clear();
    qsizetype storedBytes() const { return storedBytes_; }
    // What a string of this length adds to storedBytes().
    static qsizetype storedBytesOf(qsizetype length) {
        return length + (length >= kLongLength ? 6 : 2);
    }
    // Lowers the number of blocks every store may use, so that a test meets a full store
    // without gigabytes of names; 0 restores the real limit.
    static void limitBlocksForTesting(quint32 blocks) {
        blockLimit_ = blocks ? blocks : kMaxBlocks;
    }

private:
    // A reference is the block number in the high bits and the offset in the low ones.
    static constexpr int kOffsetBits = 20;
    static constexpr Ref kOffsetMask = (Ref(1) << kOffsetBits) - 1;
    static constexpr qsizetype kBlockSize = qsizetype(1) << kOffsetBits;
    static constexpr Ref kMaxBlocks = Ref(1) << (32 - kOffsetBits);
    // Each string starts with its length: two bytes, or 0xFFFF and four more for a long one.
    static constexpr quint16 kLongLength = 0xFFFF;
    static inline Ref blockLimit_ = kMaxBlocks;
    struct Block {
        std::unique_ptr<char[]> data;
        qsizetype size = 0;
        qsizetype used = 0;
    };
    char* reserve(qsizetype bytes, Ref& ref);
    static QByteArrayView longView(const char* at);

    std::vector<Block> blocks_;
    qsizetype storedBytes_ = 0;
};

}  // namespace kestrama
