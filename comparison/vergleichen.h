#pragma once

namespace kestrama {
struct RunContext;
}

namespace common {

// The comparison run over every row, with its report and the optional clipboard export.
// mode is true for the binary comparison, false for the age comparison.
void Vergleichen(kestrama::RunContext& ctx, bool mode);

}  // namespace common
