#pragma once

#include <chrono>

#include "platform/coarse_clock.h"
#include "platform/ui_yield.h"

namespace kestrama {

// The runs' yield on Qt. Qt 6 cannot tell cheaply whether an event is waiting: the glib
// dispatcher learns it only by preparing and polling all its sources, which is most of
// what a turn of the event loop costs (some microseconds), and a run reaches its yield
// points up to a million times a second. So a yield gives the event loop a turn once
// kTurnEvery has passed since the last turn, by the coarse clock, and otherwise returns at
// once: an event waits for its turn at most kTurnEvery rounded up to that clock's tick
// (8 ms at the usual 4 ms tick), a little more than a frame at 120 Hz. Each turn repaints
// what the run changed (the progress bar), so turns much more frequent than that would
// cost the fastest run a few per cent for nothing the eye could see.
class QtUiYield final : public UiYield {
public:
    static constexpr std::chrono::milliseconds kTurnEvery{5};

    void processPendingEvents() override {
        if (turnDue()) takeTurn();
    }
    // Whether a yield now gives the event loop a turn.
    bool turnDue() const { return coarseNow() - lastTurn_ >= kTurnEvery; }
    // A turn now: processes the pending events.
    void takeTurn();

private:
    std::chrono::nanoseconds lastTurn_ = std::chrono::nanoseconds::min() / 2;
};

}  // namespace kestrama
