#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

#include "main_window/dropped_paths.h"
#include "main_window/place_lookup.h"

namespace kestrama {

struct RunContext;

// The local paths of a drop's locations, as the intake takes them. A lone network place is
// looked up through places first, with the wait cursor and the run guard held; one that has
// none gets its box. Nothing then, nor once the program is ending, nor while another run is
// busy (silently). Several locations are not looked up: the intake refuses more than one
// folder before the network is asked, and a place among them stays without a path.
std::optional<QList<QByteArray>> localPathsOf(RunContext& ctx, const QList<DroppedItem>& items,
                                              const PlaceLookup& places);

}  // namespace kestrama
