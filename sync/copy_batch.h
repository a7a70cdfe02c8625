#pragma once

#include <memory>
#include <vector>

#include "sync/row_synchroniser.h"

namespace kestrama {

class ListBatch;
struct RunContext;

// The copies of a synchronisation whose data is written but not yet named. A name must
// never point at data that is not on the disk, and a flush per file would cost a journal
// commit each: so the copies of a group are flushed together, then named in row order, and
// only then do their rows leave the list. A group is settled when it is full, before any
// error box (so that boxes come in row order) and at the run's end.
class CopyBatch {
public:
    // Enough to spread a flush's cost over many small files, few enough to keep their
    // descriptors (each copy holds its file open) far below the process's limit.
    static constexpr std::size_t kMaxCopies = 256;
    static constexpr qint64 kMaxBytes = qint64(64) << 20;

    CopyBatch(RunContext& ctx, RowSynchroniser& synchroniser, ListBatch& removals)
        : ctx_(ctx), synchroniser_(synchroniser), removals_(removals) {}

    // Takes the pending copy of list row `row`; settles the group once it is full. False
    // when the run must stop.
    bool add(int row, std::unique_ptr<PendingCopy> copy);
    // Flushes the group and names its copies in row order, asking on failures as the run
    // does. False when the run must stop (Abort, or the program is ending): the copies not
    // yet named are dropped, and their rows stay.
    bool settle();
    // The program is ending: nothing more is named, no hidden file stays.
    void discard() { rows_.clear(); }

private:
    struct Row {
        int index;
        std::unique_ptr<PendingCopy> copy;
    };
    RunContext& ctx_;
    RowSynchroniser& synchroniser_;
    ListBatch& removals_;
    std::vector<Row> rows_;  // in the order the run dealt with them: falling row indexes
    qint64 bytes_ = 0;
};

}  // namespace kestrama
