#pragma once

#include "platform/turn_ticker.h"

namespace kestrama {

// Lets the user interface process pending events during a long run; the only place
// where the runs give the event loop a turn, so tests can count the turns.
class UiYield {
public:
    virtual ~UiYield() = default;
    virtual void processPendingEvents() = 0;
    // A turn while a run waits for something outside the program (the disk's flush); by
    // default the same as a yield point.
    virtual void whileWaiting() { processPendingEvents(); }
    // False when no turn can be due yet: a run then passes its yield point without a call
    // (it reaches them millions of times a second). Always true for a yield whose turns
    // no ticker times, so each of its yield points is asked.
    bool turnMayBeDue() const { return !ticker_ || ticker_->mayBeDue(); }

protected:
    void timedBy(const TurnTicker& ticker) { ticker_ = &ticker; }

private:
    const TurnTicker* ticker_ = nullptr;
};

}  // namespace kestrama
