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
// once: an event waits at most a tick of that clock (1-4 ms) for its turn.
class QtUiYield final : public UiYield {
public:
    static constexpr std::chrono::milliseconds kTurnEvery{2};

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
