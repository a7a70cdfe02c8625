#pragma once

class QMimeData;

namespace kestrama {

struct RunContext;

// What the list's drop handler (Form1::Liste_OLEDragDrop) does with a drop: takes the one
// dropped folder as the left or right tree and fills the list from it. x is the drop position
// in the list's viewport, header1Width the width of the first column, both in
// device-independent pixels.
void takeDroppedFolder(RunContext& ctx, const QMimeData& data, int x, int header1Width);

}  // namespace kestrama
