/*
 * Wraps the program's Qt yield. While a run is recorded, each turn closes the current gap and
 * keeps the longest one, and time spent inside turns is summed apart.
 */
#include "yield_recorder.h"

#include <algorithm>

namespace kestrama::bench {

void YieldRecorder::processPendingEvents() {
    if (!yield_.turnDue()) return;
    const Clock::time_point start = Clock::now();
    closeGap(start);
    ++turns_;
    yield_.takeTurn();
    // The next gap starts only after the turn, so a turn's own time never counts as waiting.
    gapStart_ = Clock::now();
    inTurns_ += gapStart_ - start;
}

void YieldRecorder::runStarts() {
    recording_ = true;
    longest_ = {};
    turns_ = 0;
    inTurns_ = {};
    gapStart_ = Clock::now();
}

void YieldRecorder::runEnded() {
    closeGap(Clock::now());
    recording_ = false;
}

void YieldRecorder::closeGap(Clock::time_point now) {
    if (recording_) longest_ = std::max(longest_, now - gapStart_);
}

}  // namespace kestrama::bench
