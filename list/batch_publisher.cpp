#include "list/batch_publisher.h"

#include <algorithm>
#include <functional>

namespace kestrama {

bool BatchPublisher::begin(int rows) {
    if (depth_++ != 0) return false;
    publishedRows_ = rows;
    hiddenRemovals_.clear();
    dirtyFirst_ = dirtyLast_ = -1;
    return true;
}

bool BatchPublisher::end() {
    return --depth_ == 0;
}

void BatchPublisher::listCleared() {
    publishedRows_ = 0;
    hiddenRemovals_.clear();
    dirtyFirst_ = dirtyLast_ = -1;
}

void BatchPublisher::rowRemoved(int position) {
    // A row appended in this batch is unknown to the views; any other stays in their
    // count, shown empty, until the removal is published.
    if (position < publishedRows_ - int(hiddenRemovals_.size())) {
        const int viewRow = viewRowOfRow(position);
        hiddenRemovals_.insert(std::lower_bound(hiddenRemovals_.begin(), hiddenRemovals_.end(),
                                                viewRow, std::greater<int>()),
                               viewRow);
    }
    // The written rows after it move up by one.
    if (dirtyFirst_ > position) --dirtyFirst_;
    if (dirtyLast_ >= position) --dirtyLast_;
    if (dirtyLast_ < dirtyFirst_) dirtyFirst_ = dirtyLast_ = -1;
}

void BatchPublisher::markDirty(int first, int last) {
    last = std::min(last, publishedRows_ - int(hiddenRemovals_.size()) - 1);
    if (first > last) return;
    dirtyFirst_ = dirtyFirst_ < 0 ? first : std::min(dirtyFirst_, first);
    dirtyLast_ = std::max(dirtyLast_, last);
}

std::optional<BatchPublisher::Rows> BatchPublisher::nextRemovalRun() const {
    // Highest first, one notice per run of adjacent rows, so that the positions still to
    // come stay valid. A synchronisation that removes rows from the end gives one run.
    if (hiddenRemovals_.empty()) return std::nullopt;
    const int high = hiddenRemovals_.front();
    std::size_t count = 1;
    while (count < hiddenRemovals_.size() && hiddenRemovals_[count] == high - int(count)) ++count;
    return Rows{high - int(count) + 1, high};
}

void BatchPublisher::removalRunPublished() {
    const std::optional<Rows> run = nextRemovalRun();
    if (!run) return;
    const int count = run->last - run->first + 1;
    hiddenRemovals_.erase(hiddenRemovals_.begin(), hiddenRemovals_.begin() + count);
    publishedRows_ -= count;
}

std::optional<BatchPublisher::Rows> BatchPublisher::takeDirty() {
    if (dirtyFirst_ < 0) return std::nullopt;
    const int first = dirtyFirst_;
    const int last = std::min(dirtyLast_, publishedRows_ - 1);
    dirtyFirst_ = dirtyLast_ = -1;
    if (first > last) return std::nullopt;
    return Rows{first, last};
}

int BatchPublisher::viewRowOfRow(int row) const {
    // Every hidden removal at or before it moves it one further down in the views' count.
    int viewRow = row;
    for (auto hidden = hiddenRemovals_.rbegin();
         hidden != hiddenRemovals_.rend() && *hidden <= viewRow; ++hidden)
        ++viewRow;
    return viewRow;
}

int BatchPublisher::rowOfViewRow(int viewRow) const {
    // The hidden removals are in descending order: those before viewRow form the tail.
    const auto before = std::partition_point(hiddenRemovals_.begin(), hiddenRemovals_.end(),
                                             [viewRow](int hidden) { return hidden >= viewRow; });
    if (before != hiddenRemovals_.begin() && *(before - 1) == viewRow) return -1;  // removed
    return viewRow - int(hiddenRemovals_.end() - before);
}

}  // namespace kestrama
