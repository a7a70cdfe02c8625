#pragma once

#include <functional>

namespace kestrama {

struct RunContext;

// Runs `work` on a thread of its own while the window keeps its turns (the run's waiting
// turns), and returns once it has ended; with SpeedCheck checked it runs in place, without
// turns. For what waits for the disk: the final flush, a piece of a copy from a slow medium.
void runBesideWindow(RunContext& ctx, const std::function<void()>& work);

}  // namespace kestrama
