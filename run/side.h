#pragma once

namespace kestrama {

// Which of the two trees the list compares: the left one, dropped first, or the right one.
enum class Side { Left, Right };

}  // namespace kestrama
