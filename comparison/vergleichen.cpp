#include "comparison/vergleichen.h"

namespace common {

void Vergleichen(kestrama::RunContext& ctx, bool mode) {
    (void)ctx;
    (void)mode;
}

}  // namespace common
