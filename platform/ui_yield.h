#pragma once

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
};

}  // namespace kestrama
