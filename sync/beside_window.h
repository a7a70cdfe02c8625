#pragma once

#include <functional>
#include <future>

namespace kestrama {

struct RunContext;

// Runs `work` on a thread of its own while the window keeps its turns (the run's waiting
// turns), and returns once it has ended; with SpeedCheck checked it runs in place, without
// turns. For what waits for the disk: the final flush, a piece of a copy from a slow medium.
void runBesideWindow(RunContext& ctx, const std::function<void()>& work);

// Starts `work` on a thread of its own and returns at once; the run goes on beside it until
// it waits for it (waitBesideWindow). With SpeedCheck checked, or where no thread can be
// had, it runs in place and the future returned is empty.
std::future<void> startBesideWindow(RunContext& ctx, const std::function<void()>& work);
// Waits for work started by startBesideWindow while the window keeps its turns.
void waitBesideWindow(RunContext& ctx, std::future<void>& done);

}  // namespace kestrama
