#pragma once

#include <QList>

#include "intake/dropped_paths.h"
#include "intake/place_lookup.h"
#include "list/side.h"

class QMimeData;

namespace kestrama {

struct RunContext;

// What a drop on one side of the list does (the window tells the side from where the drop
// landed): takes the one dropped folder as that side's tree and fills the list from it.
// Network places among the items are looked up through places first; the path found is
// then taken as a dropped folder would be.
void takeDroppedFolder(RunContext& ctx, const QList<DroppedItem>& items, Side side,
                       const PlaceLookup& places);
// The same for dropped data, with no way to find a network place (it gets its box).
void takeDroppedFolder(RunContext& ctx, const QMimeData& data, Side side);

}  // namespace kestrama
