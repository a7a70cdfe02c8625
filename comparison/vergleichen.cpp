#include "comparison/vergleichen.h"

#include <iterator>
#include <optional>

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

// Sets path to a side's root followed by the row's name there; keeps the buffer's memory.
void joinPath(QByteArray& path, const RunContext& ctx, int row, Side side) {
    path.resize(0);
    path.append(ctx.roots.root(side));
    ctx.list.nameView(row, side).appendTo(path);
}

// Writes the marker that judge returns for each row (none when the judge was stopped), with the
// progress and the yields of the run; afterYield hears of each yield. False when the program is
// ending and the run stopped early. The views hear of the markers at the yields, a range at a time:
// a notice per row cost more than the age comparison's own work.
template <typename Judge, typename AfterYield>
bool markRows(RunContext& ctx, qint32 rowCount, Judge judge, AfterYield afterYield) {
    ListBatch written(ctx.list);
    for (qint32 i = 1; i <= rowCount; ++i) {
        const int row = i - 1;
        if (row >= ctx.list.size()) break;  // nothing may shrink the list during a run; be safe
        const std::optional<Marker> marker = judge(row);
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
    // Indexed by ContentRelation.
    constexpr Marker markers[] = {Marker::LeftShorter, Marker::LeftLonger, Marker::Different,
                                  Marker::Same, Marker::Unreadable};
    qint32* const counters[] = {&outcome.lengthDiffers, &outcome.lengthDiffers,
                                &outcome.sameSizeDiffers, &outcome.identical, &outcome.unreadable};
    static_assert(std::size(counters) == std::size_t(ContentRelation::Unreadable) + 1);

    // A large pair yields between its chunks under the same rule as the rows.
    Pacer pacer(ctx);
    ContentComparison contents(ctx.contents, pacer);
    // On a share the pairs ahead are read beside the run, many at once.
    const std::unique_ptr<PairRequests> ahead = PairRequests::make(
        ctx.contents,
        ctx.requestsInFlightBelow({ctx.roots.root(Side::Left), ctx.roots.root(Side::Right)}));
    int asked = 0;
    // The full paths are made in the same two buffers for every pair.
    QByteArray leftPath, rightPath;
    const auto joinPaths = [&](int row) {
        joinPath(leftPath, ctx, row, Side::Left);
        joinPath(rightPath, ctx, row, Side::Right);
    };
    const auto isPair = [&list = ctx.list](int row) {
        return list.hasName(row, Side::Left) && list.hasName(row, Side::Right);
    };
    const auto relationOf = [&](int row) {
        if (!ahead) {
            joinPaths(row);
            return contents.compare(leftPath, rightPath);
        }
        for (const int rows = ctx.list.size(); asked < rows && (asked <= row || ahead->hasRoom());
             ++asked) {
            if (!isPair(asked)) continue;
            joinPaths(asked);
            ahead->ask(leftPath, rightPath);
        }
        return ahead->takeNext([&ctx] { return Pacer::waitingTurn(ctx); });
    };
    const auto judge = [&](int row) -> std::optional<Marker> {
        if (!isPair(row)) {
            ++outcome.orphans;
            return Marker::Orphan;
        }
        const ContentRelation relation = relationOf(row);
        if (relation == ContentRelation::Stopped) return std::nullopt;
        ++*counters[std::size_t(relation)];
        return markers[std::size_t(relation)];
    };
    return markRows(ctx, outcome.rowCount, judge, [&pacer] { pacer.restart(); });
}

bool compareAges(RunContext& ctx, ComparisonOutcome& outcome) {
    // Stamps are compared packed; only those in an unusual form are made texts again.
    const auto stampText = [&list = ctx.list](PackedStamp stamp) { return list.stampText(stamp); };
    const auto judge = [&](int row) -> std::optional<Marker> {
        if (!ctx.list.hasName(row, Side::Left)) {
            ++outcome.orphans;
            return Marker::OnlyRight;
        }
        if (!ctx.list.hasName(row, Side::Right)) {
            ++outcome.orphans;
            return Marker::OnlyLeft;
        }
        const int order = compareStampsToMinute(ctx.list.packedStamp(row, Side::Left),
                                                ctx.list.packedStamp(row, Side::Right), stampText);
        if (order == 0) {
            ++outcome.sameAge;
            return Marker::Same;
        }
        ++outcome.ageDiffers;
        // The newer side's arrow is the copy the synchronisation will carry out.
        return order < 0 ? Marker::CopyToLeft : Marker::CopyToRight;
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

    bool completed = false;
    switch (mode) {
        case CompareMode::Binary:
            completed = kestrama::compareBinary(ctx, outcome);
            break;
        case CompareMode::Age:
            completed = kestrama::compareAges(ctx, outcome);
            break;
    }

    if (completed) {
        kestrama::reportAndExport(ctx, outcome);
    } else {
        // The program is ending: leave the window idle, without a report.
        ctx.view.setProgress(0);
        EnableCompareBtn(ctx.view, true);
    }
}

}  // namespace common
