#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace kestrama {

// What the views have not heard of yet while a batch is open: rows appended, rows removed
// (the views still count them, shown empty) and the range of rows written. It only keeps
// the account; the list tells the views from it.
class BatchPublisher {
public:
    // A range of rows, first to last, in the views' numbering.
    struct Rows {
        int first;
        int last;
    };

    bool inBatch() const { return depth_ > 0; }
    // Whether ending the batch now closes the outermost one.
    bool isOutermost() const { return depth_ == 1; }
    // True when this opens the outermost batch over a list of `rows` rows.
    bool begin(int rows);
    // True when this closes the outermost batch.
    bool end();
    // The list was emptied and the views told so.
    void listCleared();

    // The rows the views know.
    int publishedRows() const { return publishedRows_; }
    void rowsPublished(int rows) { publishedRows_ = rows; }
    // The views hear of a removal only later; how many wait.
    std::size_t hiddenRemovals() const { return hiddenRemovals_.size(); }
    void rowRemoved(int position);
    // Rows written that the views know, numbered as the list's own.
    void markDirty(int first, int last);

    // The highest run of adjacent removals the views still count, if any; once they have
    // been told, removalRunPublished drops it from the account.
    std::optional<Rows> nextRemovalRun() const;
    void removalRunPublished();
    // The rows written since the last publication that the views know, if any.
    std::optional<Rows> takeDirty();

    // Between the views' rows and the list's, while removals are hidden; -1 for a row that
    // is gone.
    int rowOfViewRow(int viewRow) const;
    int viewRowOfRow(int row) const;

private:
    int depth_ = 0;
    int publishedRows_ = 0;            // the rows the views know while a batch is open
    std::vector<int> hiddenRemovals_;  // their positions of rows removed since, descending
    int dirtyFirst_ = -1;              // rows written during the batch that the views know,
    int dirtyLast_ = -1;               // numbered as the list's own
};

}  // namespace kestrama
