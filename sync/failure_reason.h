#pragma once

#include <QString>

#include "platform/file_operations.h"

namespace kestrama {

// The causes the synchronisation's error box names on its line "Grund: ", in German. Each
// returns the empty text when there is no cause to name; the box then has no such line.

// Why an operation failed.
QString failureReason(const FileResult& failure);
// The empty file made for a copy that failed could not be removed again.
QString leftoverPlaceholderReason(const FileResult& removal);
// The system's error code as a German cause. The one place where such texts plug in; until
// they do, a system error names no cause.
QString systemErrorReason(int code);

}  // namespace kestrama
