#pragma once

#include <QByteArray>
#include <optional>

#include "intake/scan_result.h"

namespace kestrama {

struct RunContext;

}  // namespace kestrama

namespace AAE {

// Every file below path (given with or without a trailing '/'): each directory's own files
// in the order the system lists them, then its subdirectories, the one listed last first.
// Names beginning with "." are skipped, files and folders alike. A directory that cannot be
// read is noted as unreadable and skipped. Gives a turn once per directory, as the pacer
// allows; nothing when a turn reported that the program is ending (the scan then stops at
// once).
std::optional<kestrama::ScanResult> ScanDir(kestrama::RunContext& ctx, const QByteArray& path);

}  // namespace AAE
