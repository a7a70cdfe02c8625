/*
 * Keeps the taken rows as one start position and a sorted list of exceptions: a row is taken when
 * it is at or after takenFrom_ and absent from reopened_, so a run's many takes cost one integer.
 */
#include "list/taken_rows.h"

namespace kestrama {

void TakenRows::reopen(int row) {
    // The early return also keeps reopened_ free of duplicates, since a reopened row no longer
    // counts as taken; the sorted insert is what lets isTaken use binary_search.
    if (!isTaken(row)) return;
    reopened_.insert(std::lower_bound(reopened_.begin(), reopened_.end(), row), row);
}

void TakenRows::release() {
    takenFrom_ = kNoneTaken;
    reopened_.clear();
}

bool TakenRows::isTaken(int row) const {
    return row >= takenFrom_ && !std::binary_search(reopened_.begin(), reopened_.end(), row);
}

void TakenRows::rowRemoved(int position) {
    if (takenFrom_ == kNoneTaken) return;
    if (position < takenFrom_) --takenFrom_;
    const auto at = std::lower_bound(reopened_.begin(), reopened_.end(), position);
    // Drops the removed row from reopened_ if it is there and shifts every later entry down by
    // one; with {5, 8}, removing 5 gives {7}, removing 6 gives {5, 7}.
    for (auto later = reopened_.erase(at, at != reopened_.end() && *at == position ? at + 1 : at);
         later != reopened_.end(); ++later)
        --*later;
}

}  // namespace kestrama
