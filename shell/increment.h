#pragma once

#include <QtGlobal>

namespace QUENSAMMLUNG {

// Adds one to counter.
inline void Increment(qint32& counter) {
    ++counter;
}

}  // namespace QUENSAMMLUNG
