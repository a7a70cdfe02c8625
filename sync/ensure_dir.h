#pragma once

#include <QtGlobal>

#include "platform/file_operations.h"

namespace AAF {

// Creates every missing folder below the root on the way to `path` and an empty file at
// `path` where nothing stands yet. An existing entry is never opened, so no file is
// truncated, no link followed and no FIFO waited on. `created` receives the empty file
// this call made (invalid when it made none), so that a failed copy can remove it again.
// Returns 0, or the errno of the step that failed; later steps are then not tried.
qint32 EnsureDir(kestrama::FileOperations& files, const kestrama::SidePath& path,
                 kestrama::FileIdentity& created);

}  // namespace AAF
