#pragma once

namespace kestrama {

// Makes large blocks come from and go back to the system by themselves. A drop of a million
// files grows and frees buffers of tens of megabytes; kept in the heap, their pages would
// stay resident long after (the allocator raises its threshold for that after every large
// block freed), and the next large buffer would not fit into the holes they leave. Called
// once, before anything is allocated.
void returnLargeBlocksToTheSystem();

}  // namespace kestrama
