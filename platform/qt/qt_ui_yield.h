#pragma once

#include <chrono>

#include "platform/turn_ticker.h"
#include "platform/ui_yield.h"

namespace kestrama {

// The runs' yield on Qt. Qt 6 cannot tell cheaply whether an event is waiting: the glib
// dispatcher learns it only by preparing and polling all its sources, which is most of
// what a turn of the event loop costs (some microseconds), and a run reaches its yield
// points up to a million times a second. So a yield gives the event loop a turn once
// kTurnEvery has passed since the last turn ended; until then the yield point has read one
// flag and made no call (see TurnTicker). An event waits for its turn about a frame at
// 60 Hz at most. Each turn repaints what the run changed (the progress bar, the rows
// removed), a few tenths of a millisecond, so more frequent turns would cost the fastest
// runs several per cent for nothing the eye could see.
class QtUiYield final : public UiYield {
public:
    static constexpr std::chrono::milliseconds kTurnEvery{16};
    // Between runs the ticker stops after this long without a turn.
    static constexpr std::chrono::milliseconds kTickerIdle{1000};

    QtUiYield() { timedBy(ticker_); }
    QtUiYield(const QtUiYield&) = delete;
    QtUiYield& operator=(const QtUiYield&) = delete;

    void processPendingEvents() override {
        if (turnDue()) takeTurn();
    }
    // Whether a yield now gives the event loop a turn.
    bool turnDue() { return ticker_.due(); }
    // A turn now: processes the pending events.
    void takeTurn();
    const TurnTicker& ticker() const { return ticker_; }

private:
    TurnTicker ticker_{kTurnEvery, kTickerIdle};
};

}  // namespace kestrama
