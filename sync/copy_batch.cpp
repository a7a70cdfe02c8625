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
    return addAndFlushWhenFull({row, removedBelow_, std::move(copy), {}});
}

bool CopyBatch::addRow(int row, const SyncRow& waiting) {
    return addAndFlushWhenFull({row, removedBelow_, nullptr, waiting});
}

bool CopyBatch::addAndFlushWhenFull(Row row) {
    filling_.push_back(std::move(row));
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
    dropAll(filling_, synchroniser_);  // the later rows first
    dropAll(flushing_, synchroniser_);
    bytes_ = 0;
}

void CopyBatch::dropAll(std::vector<Row>& rows, RowSynchroniser& synchroniser) {
    // Last first: a folder made for an earlier copy may hold the later ones.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (row->copy) synchroniser.giveUp(*row->copy);
    rows.clear();
}

void CopyBatch::startFlush() {
    flushing_ = std::move(filling_);
    filling_.clear();
    bytes_ = 0;
    if (flushing_.empty()) return;
    std::vector<PreparedCopy*> copies;
    copies.reserve(flushing_.size());
    for (const Row& row : flushing_)
        if (row.copy) copies.push_back(row.copy->prepared.get());
    if (copies.empty()) return;  // only rows carried out in their turn
    // The flush touches only these copies, while the run writes the next ones.
    FileOperations& files = ctx_.files;
    flushed_ = startBesideWindow(ctx_, [&files, copies] { files.flushPrepared(copies); });
}

bool CopyBatch::finishFlush() {
    if (flushed_.valid()) waitBesideWindow(ctx_, flushed_);
    // Taken out first: a box asked for one of them names nothing twice.
    std::vector<Row> rows = std::move(flushing_);
    flushing_.clear();
    if (ctx_.guard.stopRequested()) {
        flushing_ = std::move(rows);  // dropped by discard, after the rows that came later
        return false;
    }
    // Falling indexes: removing one row keeps the indexes of those after it. Rows the run
    // removed below them since moved them up.
    naming_ = true;
    for (auto row = rows.begin(); row != rows.end(); ++row) {
        std::unique_ptr<PendingCopy> none;
        const RowOutcome outcome = row->copy ? synchroniser_.finish(*row->copy)
                                             : synchroniser_.carryOut(row->waiting, none);
        if (outcome == RowOutcome::Abort) {
            naming_ = false;
            // Stopped here: the rows after this one stay, nothing more is named.
            std::vector<Row> rest(std::make_move_iterator(row + 1),
                                  std::make_move_iterator(rows.end()));
            discard();
            dropAll(rest, synchroniser_);
            return false;
        }
        const int index = row->index - (removedBelow_ - row->removedBefore);
        if (outcome == RowOutcome::Remove) ctx_.list.removeRowAt(index);
        if (outcome == RowOutcome::Keep) ctx_.list.reopenRow(index);
    }
    naming_ = false;
    if (!rows.empty()) removals_.publishWhenDue();
    return true;
}

}  // namespace kestrama
