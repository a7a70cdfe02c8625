#pragma once

#include <QString>

#include "list/markers.h"

namespace kestrama {

// The marker that item `index` (1 to 10) of the row menu writes; Marker::Empty for the
// separators, "&Abbrechen" and any other index, which write nothing.
Marker markerForMenuItem(qint16 index);

// The caption of item `index`: its marker followed by what it does; empty for a separator.
QString menuItemCaption(qint16 index);

}  // namespace kestrama
