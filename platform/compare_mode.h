#pragma once

namespace kestrama {

// How a comparison judges a pair: by contents, or by modification time to the minute.
enum class CompareMode { Binary, Age };

// The synchronisation carries out what the age comparison proposes (the newer file's copy);
// the binary comparison proposes nothing, so with it selected there is nothing to carry out.
constexpr bool synchronisationAllowed(CompareMode mode) {
    return mode == CompareMode::Age;
}

}  // namespace kestrama
