#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kestrama {

// Tells a run cheaply whether the event loop's next turn is due: a thread beside the run
// sets a flag once `period` has passed since the last turn ended, so a yield point reads a
// flag instead of the clock (a run reaches its yield points millions of times a second,
// and the clock would be a few per cent of the fastest runs). The thread ends by itself once
// the flag has waited `idleAfter` untaken, so an idle program wakes nobody, and starts again
// at the next ask. Where no thread can be had, every ask reads the clock.
class TurnTicker {
public:
    TurnTicker(std::chrono::milliseconds period, std::chrono::milliseconds idleAfter)
        : period_(period), idleAfter_(idleAfter) {}
    ~TurnTicker();
    TurnTicker(const TurnTicker&) = delete;
    TurnTicker& operator=(const TurnTicker&) = delete;

    // Whether a turn is due; the first ask is.
    bool due() {
        if (due_.load(std::memory_order_relaxed)) return true;
        return !ticking_.load(std::memory_order_relaxed) && dueWithoutTicker();
    }
    // False only when due() would be: one look at the flags, without starting anything.
    bool mayBeDue() const {
        return due_.load(std::memory_order_relaxed) || !ticking_.load(std::memory_order_relaxed);
    }
    // A turn has just ended: the next is due a period from now.
    void turnTaken();

private:
    bool dueWithoutTicker();
    void tick();
    std::chrono::nanoseconds sinceLastTurn() const;

    const std::chrono::milliseconds period_;
    const std::chrono::milliseconds idleAfter_;
    std::atomic<bool> due_{true};
    std::atomic<bool> ticking_{false};
    std::atomic<std::int64_t> lastTurnNs_{0};
    bool noThread_ = false;  // a thread could not be started: the clock decides from then on
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;  // guarded by mutex_
    std::thread thread_;
};

}  // namespace kestrama
