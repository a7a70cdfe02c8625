#pragma once

#include <chrono>
#include <ctime>

namespace kestrama {

// The monotonic clock at the kernel's tick (1-4 ms): a few nanoseconds to read, where the
// exact clock costs ten times as much. For the checks a run makes a million times a second
// to see whether something is due.
inline std::chrono::nanoseconds coarseNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace kestrama
