#include "sync/beside_window.h"

#include <chrono>
#include <future>

#include "platform/thread_start.h"
#include "run/pacer.h"
#include "run/run_context.h"

namespace kestrama {

namespace {

// How often the window may get a turn while the work runs.
constexpr std::chrono::milliseconds kPoll{2};

}  // namespace

// The future is waited for on every way out, a turn that throws included (a thread's future
// waits for it when destroyed): the work's data (a copy's descriptors, its buffer) outlives
// it. Where no thread can be started, the work
// runs in place, as with SpeedCheck checked.
void runBesideWindow(RunContext& ctx, const std::function<void()>& work) {
    std::future<void> done = startBesideWindow(ctx, work);
    waitBesideWindow(ctx, done);
}

std::future<void> startBesideWindow(RunContext& ctx, const std::function<void()>& work) {
    if (!Pacer::givesTurns(ctx)) {
        work();
        return {};
    }
    return startOnThread(work);
}

void waitBesideWindow(RunContext& ctx, std::future<void>& done) {
    if (!done.valid()) return;  // it ran in place
    while (done.wait_for(kPoll) != std::future_status::ready) ctx.uiYield.whileWaiting();
    done.get();
}

}  // namespace kestrama
