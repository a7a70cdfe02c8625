#pragma once

namespace kestrama {

struct RunContext;

// The synchronisation run: carries out every row's action marker, last row first.
void runSynchronisation(RunContext& ctx);

}  // namespace kestrama
