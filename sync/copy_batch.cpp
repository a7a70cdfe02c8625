#include "sync/copy_batch.h"

#include "list/list_batch.h"
#include "run/run_context.h"
#include "sync/beside_window.h"

namespace kestrama {

CopyBatch::~CopyBatch() {
    if (flushed_.valid()) flushed_.wait();  // it works on the copies destroyed with this
}

bool CopyBatch::add(int row, std::unique_ptr<PendingCopy> copy) {
    bytes_ += copy->prepared->bytes();
    filling_.push_back({row, removedBelow_, std::move(copy)});
    if (filling_.size() < kMaxCopies && bytes_ < kMaxBytes) return true;
    if (!finishFlush()) return false;
    startFlush();
    return true;
}

bool CopyBatch::settle() {
    // Asked before a box while a group is being named: the rows before that one are named
    // already, and the rest come after it, in row order.
    if (naming_) return true;
    if (!finishFlush()) return false;
    startFlush();
    return finishFlush();
}

void CopyBatch::discard() {
    if (flushed_.valid()) waitBesideWindow(ctx_, flushed_);
    flushing_.clear();
    filling_.clear();
    bytes_ = 0;
}

void CopyBatch::startFlush() {
    flushing_ = std::move(filling_);
    filling_.clear();
    bytes_ = 0;
    if (flushing_.empty()) return;
    std::vector<PreparedCopy*> copies;
    copies.reserve(flushing_.size());
    for (const Row& row : flushing_) copies.push_back(row.copy->prepared.get());
    // The flush touches only these copies, while the run writes the next ones.
    FileOperations& files = ctx_.files;
    flushed_ = startBesideWindow(ctx_, [&files, copies] { files.flushPrepared(copies); });
}

bool CopyBatch::finishFlush() {
    if (flushed_.valid()) waitBesideWindow(ctx_, flushed_);
    // Taken out first: a box asked for one of them names nothing twice.
    std::vector<Row> rows = std::move(flushing_);
    flushing_.clear();
    if (ctx_.guard.stopRequested()) return false;
    // Falling indexes: removing one row keeps the indexes of those after it. Rows the run
    // removed below them since moved them up.
    naming_ = true;
    for (Row& row : rows) {
        const RowOutcome outcome = synchroniser_.finish(*row.copy);
        if (outcome == RowOutcome::Abort) {
            naming_ = false;
            discard();  // stopped here: the rows after this one stay, nothing more is named
            return false;
        }
        if (outcome == RowOutcome::Remove)
            ctx_.list.removeRowAt(row.index - (removedBelow_ - row.removedBefore));
    }
    naming_ = false;
    if (!rows.empty()) removals_.publishWhenDue();
    return true;
}

}  // namespace kestrama
