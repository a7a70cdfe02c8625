#include "intake/folder_drop.h"

namespace kestrama {

void Liste_OLEDragDrop(RunContext& ctx, const QMimeData& data, int x, int header1Width) {
    (void)ctx;
    (void)data;
    (void)x;
    (void)header1Width;
}

}  // namespace kestrama
