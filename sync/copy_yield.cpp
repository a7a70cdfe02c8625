#include "sync/copy_yield.h"

#include "run/pacer.h"
#include "run/run_context.h"
#include "sync/beside_window.h"

namespace kestrama {

CopyYield::CopyYield(RunContext& ctx, Pacer& pacer) : ctx_(ctx), pacer_(pacer) {}

bool CopyYield::copied(qint64 bytes) {
    // A stop asked for during a piece's waiting turns counts too.
    if (ctx_.guard.stopRequested()) return false;
    pacer_.worked(bytes);
    return pacer_.keepPace();
}

void CopyYield::runPiece(const std::function<void()>& piece) {
    runBesideWindow(ctx_, piece);
}

}  // namespace kestrama
