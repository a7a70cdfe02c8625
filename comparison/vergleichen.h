#pragma once

#include "run/compare_mode.h"

namespace kestrama {

struct RunContext;

// The end of a drop that was not a left drop: starts the comparison in the selected mode
// when the immediate-start setting is not unchecked. Call it after the drop's busy state
// has ended, or the comparison is refused as a second run.
void startImmediateComparison(RunContext& ctx);

}  // namespace kestrama

namespace common {

// The comparison run over every row, with its report and the optional clipboard export.
// Does nothing while another run is in progress.
void Vergleichen(kestrama::RunContext& ctx, kestrama::CompareMode mode);

}  // namespace common
