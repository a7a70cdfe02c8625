#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <vector>

namespace kestrama {

class ComparisonList;

// Finds the rows that right files merge into, by the rows' left names, built once per
// right drop. Letter case is matched in two passes, so that every right file gets exactly
// one row and none hides another: first a file takes the row whose name equals its own
// exactly; then each file still without a row takes the first row, in display order, whose
// name differs from its own only in letter case, that no file of this drop has taken and
// that the caller accepts (where the two spellings are one file).
class RightMergeIndex {
public:
    // Indexes every row of list that has a left name.
    explicit RightMergeIndex(const ComparisonList& list);

    enum class Match {
        Exact,        // row names the same file; the row is now taken
        CaseVariant,  // only rows differing in letter case: resolve in the second pass
        None,         // no row at all: the file gets a new row
    };
    // First pass. On Exact, row is set.
    Match matchExactly(const QByteArray& name, const QByteArray& folded, int& row);
    // Second pass: the first row not taken yet whose name folds like this one and that
    // `accept` takes (taking it), or -1.
    int takeCaseVariant(const QByteArray& folded, const std::function<bool(int row)>& accept);

    // The key under which names that differ only in letter case meet. No Unicode
    // normalisation: different byte sequences of one letter stay different names. Names
    // that are not valid UTF-8 are folded in their ASCII letters only, so two different
    // invalid bytes never meet (both would show as the same replacement character).
    static QByteArray foldedName(const QByteArray& name);

private:
    // The first row, in display order, whose name folds like `folded`, or -1.
    int firstRow(QByteArrayView folded) const;
    // The slot of the table that holds, or would hold, the rows folding like `folded`.
    std::size_t slotOf(QByteArrayView folded, quint64 hash) const;
    bool foldsTo(int row, QByteArrayView folded) const;

    const ComparisonList& list_;
    // Open addressing by the hash of the folded name: each slot holds the first row of its
    // folded name, plus one (0 is an empty slot). No name is copied: a million rows cost
    // a few bytes each.
    std::vector<int> firstRow_;
    std::vector<int> nextRow_;  // next row with the same folded name, or -1
    std::vector<bool> taken_;
};

}  // namespace kestrama
