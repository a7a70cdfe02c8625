/*
 * Runs the ticker thread that sets the due flag a period after the last turn ended, and ends that
 * thread after idleAfter of untaken flags; due() restarts it lazily, and once no thread can be
 * started, the coarse clock decides each ask.
 */
#include "platform/turn_ticker.h"

#include <system_error>

#include "platform/coarse_clock.h"

namespace kestrama {

// stopping_ is set under the mutex so tick cannot miss it between its check and its wait; only
// then is the thread woken and joined.
TurnTicker::~TurnTicker() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// The ticker measures its next period from this time, so the flag is cleared only after the new
// time is stored.
void TurnTicker::turnTaken() {
    lastTurnNs_.store(coarseNow().count(), std::memory_order_relaxed);
    due_.store(false, std::memory_order_relaxed);
}

std::chrono::nanoseconds TurnTicker::sinceLastTurn() const {
    return coarseNow() - std::chrono::nanoseconds(lastTurnNs_.load(std::memory_order_relaxed));
}

bool TurnTicker::dueWithoutTicker() {
    const bool byClock = sinceLastTurn() >= period_;
    if (noThread_) return byClock;
    // A ticker that ended by itself leaves a joinable thread, and assigning to a joinable
    // std::thread would terminate the program.
    if (thread_.joinable()) thread_.join();  // one that ended by itself, or is just ending
    ticking_.store(true, std::memory_order_relaxed);
    try {
        thread_ = std::thread([this] { tick(); });
    } catch (const std::system_error&) {
        ticking_.store(false, std::memory_order_relaxed);
        noThread_ = true;
    }
    return byClock;
}

void TurnTicker::tick() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Example: period 16 ms, idleAfter 1000 ms: once the flag has stayed set for 63 further
    // periods (63 × 16 = 1008 ms), the thread ends.
    std::chrono::nanoseconds untaken{0};
    while (!stopping_) {
        const std::chrono::nanoseconds since = sinceLastTurn();
        if (since < period_) {
            untaken = {};
            // Sleeps for the rest of the period; a spurious or early wake only re-checks the time.
            wake_.wait_for(lock, period_ - since);
            continue;
        }
        if (due_.load(std::memory_order_relaxed)) {
            untaken += period_;
            if (untaken >= idleAfter_) break;  // nobody is yielding
        } else {
            untaken = {};
            due_.store(true, std::memory_order_relaxed);
        }
        wake_.wait_for(lock, period_);
    }
    ticking_.store(false, std::memory_order_relaxed);
}

}  // namespace kestrama
