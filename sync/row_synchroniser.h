#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "list/markers.h"
#include "list/side.h"
#include "platform/file_operations.h"
#include "run/root_paths.h"
#include "sync/ensure_dir.h"

namespace kestrama {

class MessagePrompter;

// What the run reads of a row: copies, since the list may change while a box is open.
struct SyncRow {
    Marker marker = Marker::Empty;
    BySide<QByteArray> name;
    BySide<FileFingerprint> seen;  // what the drop read of each file (0: nothing)
};

// Whether the row deletes a file.
bool deletes(const SyncRow& row);
// Whether carrying the row out may destroy a file: a delete, or a copy onto a file the row
// names (which it replaces). Such a row must not run ahead of a row whose outcome is still
// open, since the user may stop the run there. A copy onto a new name destroys nothing.
bool mayDestroy(const SyncRow& row);

// How a row ended: done (leaves the list), skipped by Ignore (stays), the run stops, or its
// copy waits for its group's flush (PendingCopy) before it can be named.
enum class RowOutcome { Remove, Keep, Abort, Pending };

// A row's copy with its data written under a hidden name: it takes the target's name only
// after the flush of its group (RowSynchroniser::finish).
struct PendingCopy {
    SidePath source;
    SidePath target;
    ExistingTarget rule = ExistingTarget::Refuse;  // for a Retry of the whole copy
    std::unique_ptr<PreparedCopy> prepared;
    EnsuredTarget made;  // taken back when the copy fails after all
};

// Carries out the action of one row, and on a failure asks the user whether to stop the
// run, repeat the failed operation or skip it. It destroys only what the drop saw: a file
// is replaced or deleted only while it is still what the drop read, below a root that is
// still the folder dropped there, and a one-sided delete never removes the entry that the
// other side shows too.
class RowSynchroniser {
public:
    // One try of an operation: its result, and a further cause for the box to name.
    struct Attempt {
        FileResult result;
        QString furtherReason;
    };
    // The first tries of a row's operations, in their order, as a row carried out beside the
    // run made them: up to the first that failed.
    using FirstTries = std::vector<Attempt>;

    // `beforeBox` runs before every error box (so that the boxes of rows still waiting for
    // their flush come first, in row order); false stops the run instead of asking.
    RowSynchroniser(FileOperations& files, MessagePrompter& prompter, const RootPaths& roots,
                    CopyProgress* copyProgress = nullptr, std::function<bool()> beforeBox = {})
        : files_(files),
          prompter_(prompter),
          roots_(roots),
          copyProgress_(copyProgress),
          beforeBox_(std::move(beforeBox)) {}

    // A copy may come back Pending, its data written but not yet durable: `pending` then
    // holds it until finish.
    RowOutcome carryOut(const SyncRow& row, std::unique_ptr<PendingCopy>& pending);
    // Names a pending copy once its data is on disk, and on a failure asks as for any copy
    // (a Retry repeats the whole copy at once).
    RowOutcome finish(PendingCopy& pending);
    // A pending copy the run drops (Abort, the program's end): its hidden file goes, and so
    // do the empty file and the folders EnsureDir made for it, as after a failed copy.
    void giveUp(PendingCopy& pending);

    // Beside the run: each first try is noted in `tries`, a failure ends the row without a
    // box (the run asks when it takes the row), and a copy is made whole, flushed on its
    // own. Null: the run's own way.
    void noteFirstTriesIn(FirstTries* tries) { noted_ = tries; }
    // In the run: the next row's first tries were made beside it; they are taken as they
    // came, and only what follows them is tried here.
    void takeFirstTries(FirstTries tries) {
        given_ = std::move(tries);
        nextGiven_ = 0;
    }
    // While rows are carried out at once: the folders of failed copies are left to `later`.
    void takeFoldersBackLater(FoldersToTakeBack* later) { foldersLater_ = later; }

private:
    enum class Step { Continue, Abort, Pending };
    using Operation = std::function<Attempt(bool firstTry)>;

    Step copy(const SidePath& source, const SidePath& target, ExistingTarget rule, bool& keep,
              std::unique_ptr<PendingCopy>* pending);
    // EnsureDir and the copy; with `pending`, the copy is left there for its group's flush.
    Attempt tryCopy(const SidePath& source, const SidePath& target, ExistingTarget rule,
                    std::unique_ptr<PendingCopy>* pending);
    void takeBack(const SidePath& target, const EnsuredTarget& made, Attempt& attempt);
    Step remove(const SidePath& file, const SidePath* partner, bool& keep);
    // Runs the operation until it succeeds or the user skips it (keep) or stops the run.
    // `detail` makes the box's detail text, only when a box is asked for.
    Step untilDone(const Operation& operation, const std::function<QString()>& detail, bool& keep);

    FileOperations& files_;
    MessagePrompter& prompter_;
    const RootPaths& roots_;
    CopyProgress* copyProgress_;
    std::function<bool()> beforeBox_;
    FirstTries* noted_ = nullptr;
    FoldersToTakeBack* foldersLater_ = nullptr;
    FirstTries given_;
    std::size_t nextGiven_ = 0;
};

}  // namespace kestrama
