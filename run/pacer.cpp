/*
 * Decides when a run yields: keepPace calls the turn once the bytes or the time reach the pace,
 * and every turn restarts both counts.
 */
#include "run/pacer.h"

#include "run/run_context.h"

namespace kestrama {

bool Pacer::givesTurns(const RunContext& ctx) {
    return ctx.speed.givesTurns();
}

bool Pacer::waitingTurn(RunContext& ctx) {
    if (givesTurns(ctx)) ctx.uiYield.whileWaiting();
    return !ctx.guard.stopRequested();
}

Pacer::Pacer(RunContext& ctx, Pace pace)
    : Pacer([&ctx] { return !givesTurns(ctx) || ctx.yieldToUi(); }, pace) {}

Pacer::Pacer(Turn turn, Pace pace) : turn_(std::move(turn)), pace_(pace) {
    sinceTurn_.start();
}

bool Pacer::turn() {
    const bool goOn = turn_();
    // Restarted after the turn, so the time a long turn takes does not count toward the next
    // interval.
    restart();
    return goOn;
}

bool Pacer::keepPace() {
    if (bytesSinceTurn_ < pace_.bytes &&
        std::chrono::milliseconds(sinceTurn_.elapsed()) < pace_.interval)
        return true;
    return turn();
}

void Pacer::restart() {
    bytesSinceTurn_ = 0;
    sinceTurn_.start();
}

}  // namespace kestrama
