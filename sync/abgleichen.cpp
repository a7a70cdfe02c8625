#include "sync/abgleichen.h"

#include "list/list_batch.h"
#include "run/pacer.h"
#include "run/run_context.h"
#include "run/status.h"
#include "sync/beside_window.h"
#include "sync/copy_batch.h"
#include "sync/copy_yield.h"
#include "sync/row_lanes.h"
#include "sync/row_synchroniser.h"
#include "sync/sync_messages.h"

namespace kestrama {

namespace {

// The error box shows the list as it is: the view first catches up with the removals.
class CaughtUpPrompter final : public MessagePrompter {
public:
    CaughtUpPrompter(MessagePrompter& prompter, ComparisonList& list)
        : prompter_(prompter), list_(list) {}
    MessageAnswer ask(const MessageRequest& request) override {
        list_.publishChanges();
        return prompter_.ask(request);
    }

private:
    MessagePrompter& prompter_;
    ComparisonList& list_;
};

// The flush waits for the disk, seconds after a large copy: it runs beside the window, which
// keeps its turns meanwhile. The run waits for it even when the program is ending, since
// the end status must not come before the data is safe.
FileResult flushWhileYielding(RunContext& ctx) {
    FileResult flushed;
    runBesideWindow(ctx, [&] { flushed = ctx.files.syncChangedFileSystems(); });
    return flushed;
}

// A killed run's hidden files lie wherever it wrote; the drops saw where, and they go before
// this run writes anything (a live run's files stay: their writer holds their lock).
void cleanLeftoversSeenByDrops(RunContext& ctx) {
    RootPaths& roots = ctx.roots;
    for (const Side side : kSides) {
        for (const QByteArray& folder : roots.leftovers(side))
            ctx.files.cleanLeftovers({roots.root(side), folder, roots.identity(side), 0});
        roots.leftovers(side).clear();
    }
}

SyncRow readRow(const ComparisonList& list, int row) {
    SyncRow read;
    read.marker = list.marker(row);
    for (const Side side : kSides) {
        read.name[side] = list.name(row, side);
        read.seen[side] = list.fingerprint(row, side);
    }
    return read;
}

}  // namespace

void runSynchronisation(RunContext& ctx) {
    const RunGuard::Scope running(ctx.guard);
    if (!running) return;

    common::EnableCompareBtn(ctx.view, false);
    common::SetStatus(ctx.view, 2, QStringLiteral("Datenabgleich läuft ..."));
    cleanLeftoversSeenByDrops(ctx);
    const qint32 n = ctx.list.size();
    ListBatch removals(ctx.list);
    CaughtUpPrompter prompter(ctx.prompter, ctx.list);
    Pacer pacer(ctx);
    CopyYield copyTurns(ctx, pacer);
    CopyBatch* copies = nullptr;
    bool stopped = false;
    // The rows whose copies wait for their flush come before any box, in row order. While
    // the rows still under way beside a stopped run end, nothing is asked.
    RowSynchroniser synchroniser(ctx.files, prompter, ctx.roots, &copyTurns,
                                 [&copies, &stopped] { return !stopped && copies->settle(); });
    CopyBatch batch(ctx, synchroniser, removals);
    copies = &batch;
    // On a share the rows ahead are carried out beside the run, many at once.
    const std::unique_ptr<RowLanes> lanes = RowLanes::make(
        ctx.files, ctx.roots,
        ctx.requestsInFlightBelow({ctx.roots.root(Side::Left), ctx.roots.root(Side::Right)}));
    if (lanes) synchroniser.takeFoldersBackLater(&lanes->foldersToTakeBack());
    qint32 asked = n;  // the rows above it have been asked for (numbered from 1)

    // Last row first, so that removing a row keeps the indexes of those still to come. A row
    // is taken when the run reads it to carry it out: its marker is what is carried out.
    bool goOn = true;
    for (qint32 i = n; i >= 1 && goOn; --i) {
        if (ctx.guard.stopRequested()) break;
        const int row = i - 1;
        if (row >= ctx.list.size()) continue;  // the list shrank meanwhile: nothing to read there
        SyncRow taken;
        if (lanes) {
            for (; asked >= 1 && (asked >= i || lanes->hasRoom()); --asked) {
                ctx.list.takeRowsFrom(asked - 1);
                lanes->ask(asked - 1, readRow(ctx.list, asked - 1));
            }
            std::optional<RowLanes::Carried> carried =
                lanes->takeNext([&ctx] { return Pacer::waitingTurn(ctx); });
            if (!carried) break;
            synchroniser.takeFirstTries(std::move(carried->tries));
            taken = std::move(carried->syncRow);
        } else {
            ctx.list.takeRowsFrom(row);
            taken = readRow(ctx.list, row);
        }
        // Nothing is deleted while a copy before it may still fail as it is named: the delete
        // waits its turn. (A copy onto a file replaces it only as it is named, in row order.)
        const bool waits = batch.holdsRows() && deletes(taken);
        std::unique_ptr<PendingCopy> pending;
        const RowOutcome outcome =
            waits ? RowOutcome::Pending : synchroniser.carryOut(taken, pending);
        if (outcome == RowOutcome::Abort) break;
        // (1 - i/n) * 100, arranged so that whole percentages come out exact (20, not 19.99...).
        ctx.view.setProgress(100.0 * double(n - i) / double(n));
        if (outcome == RowOutcome::Remove) {
            ctx.list.removeRowAt(row);
            batch.rowRemovedBelow();
        }
        if (outcome == RowOutcome::Keep) ctx.list.reopenRow(row);
        if (outcome == RowOutcome::Pending)
            goOn = pending ? batch.add(row, std::move(pending)) : batch.addRow(row, taken);
        removals.publishWhenDue();
        if (!pacer.turn()) break;
    }
    if (lanes) {
        // No further row starts; those under way end as they went, and their rows with them.
        stopped = true;
        lanes->stop();
        // They come last row first, so a removal moves none still to come.
        while (lanes->hasAsked()) {
            std::optional<RowLanes::Carried> carried = lanes->takeNext([] { return true; });
            synchroniser.takeFirstTries(std::move(carried->tries));
            std::unique_ptr<PendingCopy> none;
            const RowOutcome outcome = synchroniser.carryOut(carried->syncRow, none);
            if (outcome == RowOutcome::Remove) {
                ctx.list.removeRowAt(carried->row);
                batch.rowRemovedBelow();
            }
            if (outcome == RowOutcome::Keep) ctx.list.reopenRow(carried->row);
        }
        lanes->handChangesTo(ctx.files);
        synchroniser.takeFoldersBackLater(nullptr);
        stopped = false;  // the copies waiting for their flush still ask, as row by row
    }
    // Once the program is ending, nothing more takes a name.
    if (ctx.guard.stopRequested() || !batch.settle()) batch.discard();
    ctx.list.releaseTakenRows();  // the rows left are settled: open again, for the next run

    // What the status line reports as finished must be on disk; if it may not be, the user
    // hears so before the run reports its end.
    if (const FileResult flushed = flushWhileYielding(ctx); !flushed.ok())
        prompter.ask(flushFailedBox(flushed.path));
    ctx.view.setProgress(0);
    common::SetStatus(ctx.view, 2, QStringLiteral("Datenabgleich beendet."));
    common::EnableCompareBtn(ctx.view, true);
}

}  // namespace kestrama
