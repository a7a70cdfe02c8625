#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace kestrama::testing {

// For a double that stands for something slow outside the program (a flush, a slow medium):
// waits on its own thread until the window has had `wanted` turns, or gives up after a
// while, so that a run that gives none fails instead of hanging.
inline void awaitTurns(const std::atomic<int>& turns, int wanted) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (turns.load() < wanted && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace kestrama::testing
