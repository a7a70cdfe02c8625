#pragma once

#include <future>
#include <memory>
#include <vector>

#include "sync/row_synchroniser.h"

namespace kestrama {

class ListBatch;
struct RunContext;

// The copies of a synchronisation whose data is written but not yet named. A name must
// never point at data that is not on the disk, and a flush per file would cost a journal
// commit each: so the copies of a group are flushed together, then named in row order, and
// only then do their rows leave the list. A full group's flush runs beside the run, which
// meanwhile writes the next group; the group before is named when the next one is full.
// Everything is named before any error box (so that boxes come in row order) and at the
// run's end. A row that would destroy a file while copies before it wait (a delete) waits
// behind them in the group and is carried out in its turn: a copy that fails as it is named
// can still stop the run before anything after it is destroyed.
class CopyBatch {
public:
    // Enough to spread a flush's cost over many small files, few enough to keep the
    // descriptors of two groups (each copy holds its file and its folder open) far below
    // the usual limit of 1024.
    static constexpr std::size_t kMaxCopies = 128;
    static constexpr qint64 kMaxBytes = qint64(64) << 20;

    CopyBatch(RunContext& ctx, RowSynchroniser& synchroniser, ListBatch& removals)
        : ctx_(ctx), synchroniser_(synchroniser), removals_(removals) {}
    ~CopyBatch();
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;

    // Takes the pending copy of list row `row`. False when the run must stop.
    bool add(int row, std::unique_ptr<PendingCopy> copy);
    // Whether rows wait: a row that destroys something must then wait behind them (addRow).
    bool holdsRows() const { return !filling_.empty() || !flushing_.empty(); }
    // Takes list row `row`, to be carried out after the rows before it. False when the run
    // must stop.
    bool addRow(int row, const SyncRow& waiting);
    // Flushes every copy and names it, in row order, asking on failures as the run does.
    // False when the run must stop (Abort, or the program is ending): the copies not yet
    // named are dropped, and their rows stay.
    bool settle();
    // The program is ending: nothing more is named or carried out, no hidden file stays, and
    // the folders made for the copies dropped are taken back.
    void discard();
    // The run removed a row below every waiting one: theirs move up by one.
    void rowRemovedBelow() { ++removedBelow_; }

private:
    struct Row {
        int index;                          // in the list when the row was dealt with
        int removedBefore;                  // rows removed below it until then
        std::unique_ptr<PendingCopy> copy;  // null: a row carried out in its turn
        SyncRow waiting;
    };
    bool addAndFlushWhenFull(Row row);
    static void dropAll(std::vector<Row>& rows, RowSynchroniser& synchroniser);
    // Starts the flush of the filling group beside the run.
    void startFlush();
    // Waits for the flush under way and names its copies.
    bool finishFlush();

    RunContext& ctx_;
    RowSynchroniser& synchroniser_;
    ListBatch& removals_;
    // In the order the run dealt with them: falling row indexes, the flushing ones first.
    std::vector<Row> filling_;
    std::vector<Row> flushing_;
    std::future<void> flushed_;
    qint64 bytes_ = 0;
    int removedBelow_ = 0;
    bool naming_ = false;  // a group's copies are being named
};

}  // namespace kestrama
