#include "comparison/vergleichen.h"

#include <iterator>

#include "comparison/comparison_outcome.h"
#include "comparison/comparison_report.h"
#include "comparison/content_comparison.h"
#include "comparison/pair_requests.h"
#include "comparison/stamp_comparison.h"
#include "list/list_batch.h"
#include "list/markers.h"
#include "run/pacer.h"
#include "run/run_context.h"
#include "run/status.h"

namespace kestrama {
namespace {

// Sets path to the root followed by the relative name; keeps the buffer's memory.
void joinPath(QByteArray& path, const QByteArray& root, const PathView& name) {
    path.resize(0);
    path.append(root);
    name.appendTo(path);
}

// Writes the marker that judge returns for each row (a pointer; null when the judge was
// stopped), with the progress and the yields of the run; afterYield hears of each yield.
// False when the program is ending and the run stopped early. The views hear of the
// markers at the yields, a range at a time: a notice per row cost more than the age
// comparison's own work.
template <typename Judge, typename AfterYield>
bool markRows(RunContext& ctx, qint32 rowCount, Judge judge, AfterYield afterYield) {
    ListBatch written(ctx.list);
    for (qint32 i = 1; i <= rowCount; ++i) {
        const int row = i - 1;
        if (row >= ctx.list.size()) break;  // nothing may shrink the list during a run; be safe
        const QString* marker = judge(row);
        if (!marker) return false;
        ctx.list.setMarker(row, *marker);
        ctx.view.setProgress(double(i) * 100.0 / double(rowCount));
        // SpeedCheck matters only where the run may yield, so it is read there.
        if (i % 8 == 0 && Pacer::givesTurns(ctx)) {
            // The views repaint only in a turn: publish only when one may come.
            if (ctx.uiYield.turnMayBeDue()) written.publishWhenDue();
            if (!ctx.yieldToUi()) return false;
            afterYield();
        }
    }
    return true;
}

bool compareBinary(RunContext& ctx, ComparisonOutcome& outcome) {
    const QString& orphan = markerText(Marker::Orphan);
    // Indexed by ContentRelation.
    const QString* const markers[] = {
        &markerText(Marker::LeftShorter), &markerText(Marker::LeftLonger),
        &markerText(Marker::Different), &markerText(Marker::Same), &markerText(Marker::Unreadable)};
    qint32* const counters[] = {&outcome.lengthDiffers, &outcome.lengthDiffers,
                                &outcome.sameSizeDiffers, &outcome.identical, &outcome.unreadable};
    static_assert(std::size(counters) == std::size_t(ContentRelation::Unreadable) + 1);

    // A large pair yields between its chunks under the same rule as the rows.
    Pacer pacer(ctx);
    ContentComparison contents(ctx.contents, pacer);
    // On a share the pairs ahead are read beside the run, many at once.
    const std::unique_ptr<PairRequests> ahead = PairRequests::make(
        ctx.contents, ctx.requestsInFlightBelow({ctx.roots.LeftDir, ctx.roots.RightDir}));
    int asked = 0;
    // The full paths are made in the same two buffers for every pair.
    QByteArray leftPath, rightPath;
    const auto isPair = [&list = ctx.list](int row) {
        return list.hasLeftName(row) && list.hasRightName(row);
    };
    const auto relationOf = [&](int row) {
        if (!ahead) {
            joinPath(leftPath, ctx.roots.LeftDir, ctx.list.leftNativeView(row));
            joinPath(rightPath, ctx.roots.RightDir, ctx.list.rightNativeView(row));
            return contents.compare(leftPath, rightPath);
        }
        for (const int rows = ctx.list.size(); asked < rows && (asked <= row || ahead->hasRoom());
             ++asked) {
            if (!isPair(asked)) continue;
            joinPath(leftPath, ctx.roots.LeftDir, ctx.list.leftNativeView(asked));
            joinPath(rightPath, ctx.roots.RightDir, ctx.list.rightNativeView(asked));
            ahead->ask(leftPath, rightPath);
        }
        return ahead->takeNext([&ctx] { return Pacer::waitingTurn(ctx); });
    };
    const auto judge = [&](int row) -> const QString* {
        if (!isPair(row)) {
            ++outcome.orphans;
            return &orphan;
        }
        const ContentRelation relation = relationOf(row);
        if (relation == ContentRelation::Stopped) return nullptr;
        ++*counters[std::size_t(relation)];
        return markers[std::size_t(relation)];
    };
    return markRows(ctx, outcome.rowCount, judge, [&pacer] { pacer.restart(); });
}

bool compareAges(RunContext& ctx, ComparisonOutcome& outcome) {
    // The newer side's arrow is the copy the synchronisation will carry out.
    const QString& onlyRight = markerText(Marker::OnlyRight);
    const QString& onlyLeft = markerText(Marker::OnlyLeft);
    const QString& rightNewer = markerText(Marker::CopyToLeft);
    const QString& leftNewer = markerText(Marker::CopyToRight);
    const QString& sameMinute = markerText(Marker::Same);
    // Stamps are compared packed; only those in an unusual form are made texts again.
    const auto stampText = [&list = ctx.list](PackedStamp stamp) { return list.stampText(stamp); };
    const auto judge = [&](int row) -> const QString* {
        if (!ctx.list.hasLeftName(row)) {
            ++outcome.orphans;
            return &onlyRight;
        }
        if (!ctx.list.hasRightName(row)) {
            ++outcome.orphans;
            return &onlyLeft;
        }
        const int order = compareStampsToMinute(ctx.list.leftPackedStamp(row),
                                                ctx.list.rightPackedStamp(row), stampText);
        if (order == 0) {
            ++outcome.sameAge;
            return &sameMinute;
        }
        ++outcome.ageDiffers;
        return order < 0 ? &rightNewer : &leftNewer;
    };
    return markRows(ctx, outcome.rowCount, judge, [] {});
}

}  // namespace

void startImmediateComparison(RunContext& ctx) {
    if (ctx.settings.immediateStart != 0) common::Vergleichen(ctx, ctx.settings.mode);
}

}  // namespace kestrama

namespace common {

using kestrama::CompareMode;
using kestrama::ComparisonOutcome;
using kestrama::RunContext;

void Vergleichen(RunContext& ctx, CompareMode mode) {
    kestrama::RunGuard::Scope busy(ctx.guard);
    if (!busy || ctx.guard.stopRequested()) return;

    ComparisonOutcome outcome;
    outcome.mode = mode;
    EnableCompareBtn(ctx.view, false);
    SetStatus(ctx.view, 2, outcome.modeWord() + QStringLiteral("vergleich läuft ..."));
    outcome.rowCount = ctx.list.size();

    const bool completed = mode == CompareMode::Binary ? kestrama::compareBinary(ctx, outcome)
                                                       : kestrama::compareAges(ctx, outcome);

    if (completed) {
        kestrama::reportAndExport(ctx, outcome);
    } else {
        // The program is ending: leave the window idle, without a report.
        ctx.view.setProgress(0);
        EnableCompareBtn(ctx.view, true);
    }
}

}  // namespace common
