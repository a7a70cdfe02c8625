#pragma once

class QMimeData;

namespace kestrama {

struct RunContext;

// The drop handler of the comparison list: x is the drop position in the list's viewport,
// header1Width the width of the first column, both in device-independent pixels.
void Liste_OLEDragDrop(RunContext& ctx, const QMimeData& data, int x, int header1Width);

}  // namespace kestrama
