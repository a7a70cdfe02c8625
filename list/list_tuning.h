#pragma once

#include <QtGlobal>
#include <cstddef>

namespace kestrama {

// The sizes at which the comparison list changes how it works. The defaults suit lists of a
// million rows; a test lowers them to reach those paths with a few hundred.
struct ListTuning {
    // Removals a batch may hide from the views before it tells them anyway, so that looking
    // a row up stays cheap even in a run that never publishes.
    std::size_t maxHiddenRemovals = 4096;
    // Bytes the name store may hold beyond twice its live names before a batch's end
    // rebuilds it (names replaced or removed stay in it until then).
    qsizetype compactionSlack = qsizetype(1) << 20;
};

}  // namespace kestrama
