#pragma once

#include <QByteArray>
#include <QHash>
#include <vector>

namespace kestrama {

class ComparisonList;

// Finds the rows that right files merge into, by the rows' left names, built once per
// right drop. Letter case is matched in two passes, so that on a file system where two
// names may differ only in case every right file gets exactly one row and none hides
// another: first a file takes the row whose name equals its own exactly; then each file
// still without a row takes the first row, in display order, whose name differs from its
// own only in letter case and that no file of this drop has taken.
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
    // Second pass: the first row not taken yet whose name folds like this one (taking it),
    // or -1.
    int takeCaseVariant(const QByteArray& folded);

    // The key under which names that differ only in letter case meet. No Unicode
    // normalisation: different byte sequences of one letter stay different names. Names
    // that are not valid UTF-8 are folded in their ASCII letters only, so two different
    // invalid bytes never meet (both would show as the same replacement character).
    static QByteArray foldedName(const QByteArray& name);

private:
    const ComparisonList& list_;
    QHash<QByteArray, int> firstRow_;  // folded name -> first row in display order
    std::vector<int> nextRow_;         // next row with the same folded name, or -1
    std::vector<bool> taken_;
};

}  // namespace kestrama
