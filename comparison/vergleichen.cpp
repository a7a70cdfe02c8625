#include "comparison/vergleichen.h"

#include <iterator>

#include "comparison/comparison_outcome.h"
#include "comparison/comparison_report.h"
#include "comparison/content_comparison.h"
#include "comparison/stamp_comparison.h"
#include "main_window/markers.h"
#include "main_window/run_context.h"
#include "main_window/status.h"

namespace common {

namespace {

using kestrama::Marker;
using kestrama::RunContext;

// Writes the marker that judge returns for each row, with the progress and the yields of
// the run. False when the program is ending and the run stopped early.
template <typename Judge>
bool markRows(RunContext& ctx, qint32 rowCount, Judge judge) {
    for (qint32 i = 1; i <= rowCount; ++i) {
        const int row = i - 1;
        if (row >= ctx.list.size()) break;  // nothing may shrink the list during a run; be safe
        ctx.list.setMarker(row, judge(row));
        ctx.view.setProgress(double(i) * 100.0 / double(rowCount));
        if (ctx.view.speedCheckValue() == 0 && i % 8 == 0) {
            if (!ctx.yieldToUi()) return false;
        }
    }
    return true;
}

bool compareBinary(RunContext& ctx, ComparisonOutcome& outcome) {
    const QString& orphan = kestrama::markerText(Marker::Orphan);
    // Indexed by ContentRelation.
    const QString* const markers[] = {
        &kestrama::markerText(Marker::LeftShorter), &kestrama::markerText(Marker::LeftLonger),
        &kestrama::markerText(Marker::Different), &kestrama::markerText(Marker::Same),
        &kestrama::markerText(Marker::Unreadable)};
    qint32* const counters[] = {&outcome.lengthDiffers, &outcome.lengthDiffers,
                                &outcome.sameSizeDiffers, &outcome.identical, &outcome.unreadable};
    static_assert(std::size(counters) == std::size_t(ContentRelation::Unreadable) + 1);

    ContentComparison contents(ctx.contents);
    return markRows(ctx, outcome.rowCount, [&](int row) -> const QString& {
        const QByteArray& left = ctx.list.leftNative(row);
        const QByteArray& right = ctx.list.rightNative(row);
        if (left.isEmpty() || right.isEmpty()) {
            ++outcome.orphans;
            return orphan;
        }
        const auto relation =
            std::size_t(contents.compare(ctx.roots.LeftDir + left, ctx.roots.RightDir + right));
        ++*counters[relation];
        return *markers[relation];
    });
}

bool compareAges(RunContext& ctx, ComparisonOutcome& outcome) {
    // The newer side's arrow is the copy the synchronisation will carry out.
    const QString& onlyRight = kestrama::markerText(Marker::OnlyRight);
    const QString& onlyLeft = kestrama::markerText(Marker::OnlyLeft);
    const QString& rightNewer = kestrama::markerText(Marker::CopyToLeft);
    const QString& leftNewer = kestrama::markerText(Marker::CopyToRight);
    const QString& sameMinute = kestrama::markerText(Marker::Same);
    return markRows(ctx, outcome.rowCount, [&](int row) -> const QString& {
        if (ctx.list.leftNativeView(row).isEmpty()) {
            ++outcome.orphans;
            return onlyRight;
        }
        if (ctx.list.rightNativeView(row).isEmpty()) {
            ++outcome.orphans;
            return onlyLeft;
        }
        const int order = compareStampsToMinute(ctx.list.leftStamp(row), ctx.list.rightStamp(row));
        if (order == 0) {
            ++outcome.sameAge;
            return sameMinute;
        }
        ++outcome.ageDiffers;
        return order < 0 ? rightNewer : leftNewer;
    });
}

}  // namespace

void Vergleichen(RunContext& ctx, bool mode) {
    kestrama::RunGuard::Scope busy(ctx.guard);
    if (!busy || ctx.guard.stopRequested()) return;

    ComparisonOutcome outcome;
    outcome.binary = mode;
    EnableCompareBtn(ctx.view, false);
    SetStatus(ctx.view, 2, outcome.modeWord() + QStringLiteral("vergleich läuft ..."));
    outcome.rowCount = ctx.list.size();

    // No batch here: a single changed cell costs the view little, while a changed range
    // makes a tree view repaint and search its rows at every yield.
    const bool completed = mode ? compareBinary(ctx, outcome) : compareAges(ctx, outcome);

    if (completed) {
        reportAndExport(ctx, outcome);
    } else {
        // The program is ending: leave the window idle, without a report.
        ctx.view.setProgress(0);
        EnableCompareBtn(ctx.view, true);
    }
}

void startImmediateComparison(RunContext& ctx) {
    if (ctx.view.immediateStartCheckValue() != 0) Vergleichen(ctx, ctx.view.binaryModeSelected());
}

}  // namespace common
