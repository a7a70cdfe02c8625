#pragma once

#include <QString>

namespace kestrama {

// Why a file operation failed, in German words a user understands, for the line
// "Grund: " + text below an error box: "Der Datenträger ist voll." for ENOSPC, and so on.
// An error without its own text gives "Systemfehler " and the number; 0 gives "".
QString errorReason(int errnoValue);

}  // namespace kestrama
