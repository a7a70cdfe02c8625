#include "sync/copy_yield.h"

#include "run/run_context.h"
#include "sync/beside_window.h"

namespace kestrama {

CopyYield::CopyYield(RunContext& ctx) : ctx_(ctx) {
    sinceTurn_.start();
}

bool CopyYield::copied(qint64 bytes) {
    if (ctx_.guard.stopRequested()) return false;
    bytesSinceTurn_ += bytes;
    if (bytesSinceTurn_ < kTurnBytes && sinceTurn_.elapsed() < kTurnMs) return true;
    restart();
    if (ctx_.view.speedCheckValue() != 0) return true;
    return ctx_.yieldToUi();
}

void CopyYield::runPiece(const std::function<void()>& piece) {
    runBesideWindow(ctx_, piece);
}

void CopyYield::restart() {
    bytesSinceTurn_ = 0;
    sinceTurn_.start();
}

}  // namespace kestrama
