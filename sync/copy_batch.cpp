#include "sync/copy_batch.h"

#include "main_window/list_batch.h"
#include "main_window/run_context.h"
#include "sync/beside_window.h"

namespace kestrama {

bool CopyBatch::add(int row, std::unique_ptr<PendingCopy> copy) {
    bytes_ += copy->prepared->bytes();
    rows_.push_back({row, std::move(copy)});
    if (rows_.size() < kMaxCopies && bytes_ < kMaxBytes) return true;
    return settle();
}

bool CopyBatch::settle() {
    if (rows_.empty()) return !ctx_.guard.stopRequested();
    // Taken out first: a box asked for one of them settles nothing twice.
    std::vector<Row> rows = std::move(rows_);
    rows_.clear();
    bytes_ = 0;
    std::vector<PreparedCopy*> copies;
    copies.reserve(rows.size());
    for (const Row& row : rows) copies.push_back(row.copy->prepared.get());
    // The flush waits for the disk: the window keeps its turns meanwhile.
    runBesideWindow(ctx_, [&] { ctx_.files.flushPrepared(copies); });
    if (ctx_.guard.stopRequested()) return false;
    // Falling indexes: removing one row keeps the indexes of those after it.
    for (Row& row : rows) {
        const RowOutcome outcome = synchroniser_.finish(*row.copy);
        if (outcome == RowOutcome::Abort) return false;
        if (outcome == RowOutcome::Remove) ctx_.list.removeRowAt(row.index);
    }
    removals_.publishWhenDue();
    return true;
}

}  // namespace kestrama
