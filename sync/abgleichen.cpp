#include "sync/abgleichen.h"

#include "main_window/run_context.h"
#include "main_window/status.h"
#include "sync/row_synchroniser.h"

namespace kestrama {

namespace {

SyncRow readRow(const ComparisonList& list, int row) {
    return {list.marker(row), list.leftNative(row), list.rightNative(row)};
}

}  // namespace

void runSynchronisation(RunContext& ctx) {
    const RunGuard::Scope running(ctx.guard);
    if (!running) return;

    common::EnableCompareBtn(ctx.view, 0);
    common::SetStatus(ctx.view, 2, QStringLiteral("Datenabgleich läuft ..."));
    const qint32 n = ctx.list.size();
    RowSynchroniser synchroniser(ctx.files, ctx.prompter, ctx.roots);

    // Last row first, so that removing a row keeps the indexes of those still to come.
    for (qint32 i = n; i >= 1; --i) {
        if (ctx.guard.stopRequested()) break;
        const int row = i - 1;
        if (row >= ctx.list.size()) continue;  // the list shrank meanwhile: nothing to read there
        const RowOutcome outcome = synchroniser.carryOut(readRow(ctx.list, row));
        if (outcome == RowOutcome::Abort) break;
        // (1 - i/n) * 100, arranged so that whole percentages come out exact (20, not 19.99...).
        ctx.view.setProgress(100.0 * double(n - i) / double(n));
        if (outcome == RowOutcome::Remove) ctx.list.removeRowAt(row);
        if (ctx.view.speedCheckValue() == 0 && !ctx.yieldToUi()) break;
    }

    // What the status line reports as finished must be on disk.
    ctx.files.syncChangedFileSystems();
    ctx.view.setProgress(0);
    common::SetStatus(ctx.view, 2, QStringLiteral("Datenabgleich beendet."));
    common::EnableCompareBtn(ctx.view, 1);
}

}  // namespace kestrama
