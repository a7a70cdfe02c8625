#pragma once

#include <QByteArrayView>
#include <QtGlobal>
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

    Ref add(QByteArrayView bytes);
    // Valid until clear() (or the store's end); never moves while more is added.
    QByteArrayView view(Ref ref) const;
    void clear();
    qsizetype storedBytes() const { return storedBytes_; }

private:
    struct Block {
        std::unique_ptr<char[]> data;
        qsizetype size = 0;
        qsizetype used = 0;
    };
    char* reserve(qsizetype bytes, Ref& ref);

    std::vector<Block> blocks_;
    qsizetype storedBytes_ = 0;
};

}  // namespace kestrama
