/*
 * Chains the rows of each folded left name through nextRow_, with each chain's head kept in an
 * open-addressed table. Lookups hash the folded name and probe linearly until they reach an empty
 * slot or one whose head row folds the same way. matchExactly seeks a byte-equal name in that
 * chain; takeCaseVariant walks it again, skipping rows marked in taken_.
 */
#include "intake/right_merge_index.h"

#include <QString>

#include "list/ascii_case.h"
#include "list/byte_hash.h"
#include "list/comparison_list.h"

namespace kestrama {
namespace {

bool equalLowered(QByteArrayView name, QByteArrayView folded) {
    if (name.size() != folded.size()) return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (asciiLower(name[i]) != folded[i]) return false;
    return true;
}

// Compares a name kept as folder and leaf without joining them, cutting folded at the folder's
// length.
bool equalLowered(const PathView& name, QByteArrayView folded) {
    const qsizetype split = name.folder().size();
    return name.size() == folded.size() && equalLowered(name.folder(), folded.first(split)) &&
           equalLowered(name.leaf(), folded.sliced(split));
}

// A power of two, so slotOf can mask the hash; at least twice the rows, so probing always reaches
// an empty slot. 20 rows give 64.
std::size_t tableSizeFor(int rows) {
    std::size_t size = 16;
    while (size < std::size_t(rows) * 2) size *= 2;
    return size;
}

}  // namespace

QByteArray RightMergeIndex::foldedName(const QByteArray& name) {
    // For ASCII, case folding is exactly lower-casing.
    if (isAscii(name)) return asciiLowered(name);
    if (name.isValidUtf8()) return QString::fromUtf8(name).toCaseFolded().toUtf8();
    // A leading NUL, which no file name holds, keeps these apart from every valid name.
    return '\0' + asciiLowered(name);
}

RightMergeIndex::RightMergeIndex(const ComparisonList& list)
    : list_(list),
      firstRow_(tableSizeFor(list.size()), 0),
      nextRow_(std::size_t(list.size()), -1),
      taken_(std::size_t(list.size()), false) {
    // From the last row up, so each chain runs in display order.
    QByteArray folded;  // reused: plain ASCII names are folded without a new string each
    for (int row = list.size() - 1; row >= 0; --row) {
        if (!list.hasName(row, Side::Left)) continue;
        const PathView name = list.nameView(row, Side::Left);
        if (name.isAscii()) {
            folded.resize(0);
            name.appendTo(folded);
            for (char& c : folded) c = asciiLower(c);
        } else {
            folded = foldedName(name.toByteArray());
        }
        // Prepends the row: the old head, stored plus one, becomes its next, so an empty slot's 0
        // yields -1, the chain's end.
        int& first = firstRow_[slotOf(folded, byteHash(folded))];
        nextRow_[std::size_t(row)] = first - 1;
        first = row + 1;
    }
}

bool RightMergeIndex::foldsTo(int row, QByteArrayView folded) const {
    const PathView name = list_.nameView(row, Side::Left);
    if (name.isAscii()) return equalLowered(name, folded);
    return foldedName(name.toByteArray()) == folded;
}

std::size_t RightMergeIndex::slotOf(QByteArrayView folded, quint64 hash) const {
    const std::size_t mask = firstRow_.size() - 1;
    for (std::size_t slot = std::size_t(hash) & mask;; slot = (slot + 1) & mask) {
        // 0 marks an empty slot; an occupied slot whose head folds differently belongs to another
        // name, so probing moves on.
        const int first = firstRow_[slot] - 1;
        if (first < 0 || foldsTo(first, folded)) return slot;
    }
}

int RightMergeIndex::firstRow(QByteArrayView folded) const {
    return firstRow_[slotOf(folded, byteHash(folded))] - 1;
}

RightMergeIndex::Match RightMergeIndex::matchExactly(const QByteArray& name,
                                                     const QByteArray& folded, int& row) {
    const int first = firstRow(folded);
    if (first < 0) return Match::None;
    // Only a byte-equal name is exact, even when an earlier row of the chain is a case variant.
    for (int r = first; r >= 0; r = nextRow_[std::size_t(r)]) {
        if (list_.nameView(r, Side::Left) == name) {
            taken_[std::size_t(r)] = true;
            row = r;
            return Match::Exact;
        }
    }
    return Match::CaseVariant;
}

int RightMergeIndex::takeCaseVariant(const QByteArray& folded,
                                     const std::function<bool(int row)>& accept) {
    // Rows already taken, by either pass, are skipped, so no row receives two right files.
    for (int r = firstRow(folded); r >= 0; r = nextRow_[std::size_t(r)]) {
        if (!taken_[std::size_t(r)] && accept(r)) {
            taken_[std::size_t(r)] = true;
            return r;
        }
    }
    return -1;
}

}  // namespace kestrama
