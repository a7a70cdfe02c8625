#pragma once

namespace kestrama {

// How a comparison judges a pair: by contents, or by modification time to the minute.
// Every decision on it is a switch without default, so that the compiler names each place
// a further mode must touch.
enum class CompareMode { Binary, Age };

}  // namespace kestrama
