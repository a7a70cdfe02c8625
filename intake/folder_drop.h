#pragma once

#include "run/side.h"

class QMimeData;

namespace kestrama {

struct RunContext;

// What a drop on one side of the list does (the window tells the side from where the drop
// landed): takes the one dropped folder as that side's tree and fills the list from it.
void takeDroppedFolder(RunContext& ctx, const QMimeData& data, Side side);

}  // namespace kestrama
