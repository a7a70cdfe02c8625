#pragma once

#include <chrono>

#include "platform/qt/qt_ui_yield.h"

namespace kestrama::bench {

// The window's yield during the benchmark: the program's own yield, which gives the event
// loop a turn when one is due, and records the longest stretch in which a run kept the
// event loop waiting (from the end of one turn, or the start of the run, to the start of
// the next turn, or the end of the run).
class YieldRecorder final : public kestrama::UiYield {
public:
    YieldRecorder() { timedBy(yield_.ticker()); }
    void processPendingEvents() override;

    // Around one run of a handler.
    void runStarts();
    void runEnded();

    double longestGapMs() const {
        return std::chrono::duration<double, std::milli>(longest_).count();
    }
    long long turns() const { return turns_; }
    double secondsInTurns() const { return std::chrono::duration<double>(inTurns_).count(); }

private:
    using Clock = std::chrono::steady_clock;
    void closeGap(Clock::time_point now);

    kestrama::QtUiYield yield_;
    bool recording_ = false;
    Clock::time_point gapStart_;
    Clock::duration longest_{};
    long long turns_ = 0;
    Clock::duration inTurns_{};
};

}  // namespace kestrama::bench
