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
// (12 ms at the usual 4 ms tick), less than a frame at 60 Hz. Each turn repaints what the
// run changed (the progress bar, the rows removed), about a quarter of a millisecond, so
// more frequent turns would cost the fastest runs several per cent for nothing the eye
// could see.
class QtUiYield final : public UiYield {
public:
    static constexpr std::chrono::milliseconds kTurnEvery{10};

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
