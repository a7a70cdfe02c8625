#pragma once

#include <QString>

#include "platform/file_operations.h"

namespace kestrama {

// The causes the synchronisation's error box names on its line "Grund: ", in German. Each
// returns the empty text when there is no cause to name; the box then has no such line.

// Why an operation failed: a refusal of the run's own, or the system's error in German words.
QString failureReason(const FileResult& failure);
// The empty file made for a copy that failed could not be removed again.
QString leftoverPlaceholderReason(const FileResult& removal);

}  // namespace kestrama
