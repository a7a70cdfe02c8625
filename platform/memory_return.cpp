#include "platform/memory_return.h"

#include <malloc.h>

namespace kestrama {

void returnLargeBlocksToTheSystem() {
    // A fixed threshold keeps the allocator from raising it; 1 MiB leaves every buffer a
    // run reuses (the comparison's chunks, a copy's buffer) in the heap.
    constexpr int kLargeBlock = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * kLargeBlock);
}

}  // namespace kestrama
