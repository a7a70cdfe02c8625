#include "sync/abgleichen.h"

namespace kestrama {

void runSynchronisation(RunContext& ctx) { (void)ctx; }

}  // namespace kestrama
