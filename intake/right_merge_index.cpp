#include "intake/right_merge_index.h"

#include <QString>

#include "main_window/comparison_list.h"

namespace kestrama {
namespace {

bool isAscii(const QByteArray& bytes) {
    for (const char c : bytes)
        if (uchar(c) >= 0x80) return false;
    return true;
}

// Lower-cases ASCII letters; shares the original bytes when there is nothing to change.
QByteArray asciiLower(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] >= 'A' && bytes[i] <= 'Z') {
            QByteArray lowered = bytes;
            for (qsizetype j = i; j < lowered.size(); ++j)
                if (lowered[j] >= 'A' && lowered[j] <= 'Z')
                    lowered[j] = char(lowered[j] + ('a' - 'A'));
            return lowered;
        }
    }
    return bytes;
}

}  // namespace

QByteArray RightMergeIndex::foldedName(const QByteArray& name) {
    // For ASCII, case folding is exactly lower-casing.
    if (isAscii(name)) return asciiLower(name);
    if (name.isValidUtf8()) return QString::fromUtf8(name).toCaseFolded().toUtf8();
    // A leading NUL, which no file name holds, keeps these apart from every valid name.
    return '\0' + asciiLower(name);
}

RightMergeIndex::RightMergeIndex(const ComparisonList& list)
    : list_(list), nextRow_(std::size_t(list.size()), -1), taken_(std::size_t(list.size()), false) {
    firstRow_.reserve(list.size());
    // From the last row up, so each chain runs in display order.
    for (int row = list.size() - 1; row >= 0; --row) {
        const QByteArray& name = list.leftNative(row);
        if (name.isEmpty()) continue;
        int& first = firstRow_[foldedName(name)];
        nextRow_[std::size_t(row)] = first - 1;
        first = row + 1;  // stored one higher: a new hash entry starts at 0, meaning none
    }
}

RightMergeIndex::Match RightMergeIndex::matchExactly(const QByteArray& name,
                                                     const QByteArray& folded, int& row) {
    const auto found = firstRow_.constFind(folded);
    if (found == firstRow_.constEnd()) return Match::None;
    for (int r = found.value() - 1; r >= 0; r = nextRow_[std::size_t(r)]) {
        if (list_.leftNative(r) == name) {
            taken_[std::size_t(r)] = true;
            row = r;
            return Match::Exact;
        }
    }
    return Match::CaseVariant;
}

int RightMergeIndex::takeCaseVariant(const QByteArray& folded) {
    const auto found = firstRow_.constFind(folded);
    if (found == firstRow_.constEnd()) return -1;
    for (int r = found.value() - 1; r >= 0; r = nextRow_[std::size_t(r)]) {
        if (!taken_[std::size_t(r)]) {
            taken_[std::size_t(r)] = true;
            return r;
        }
    }
    return -1;
}

}  // namespace kestrama
