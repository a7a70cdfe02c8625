#pragma once

#include "run/compare_mode.h"

namespace kestrama {

// The synchronisation carries out what the age comparison proposes (the newer file's copy);
// the binary comparison proposes nothing, so with it selected there is nothing to carry out.
constexpr bool synchronisationAllowed(CompareMode mode) {
    switch (mode) {
        case CompareMode::Binary:
            return false;
        case CompareMode::Age:
            return true;
    }
    return false;
}

}  // namespace kestrama
