#pragma once

#include <QString>

#include "platform/file_operations.h"
#include "platform/message_prompter.h"

namespace kestrama {

// Detail text of a failed copy from source to target.
QString copyFailureText(const QByteArray& sourcePath, const QByteArray& targetPath);
// Detail text of a failed delete.
QString deleteFailureText(const QByteArray& path);
// The box that asks whether to stop the run, repeat the operation or skip it. A reason, when
// given, is named on one line "Grund: " right after the detail text.
MessageRequest syncErrorBox(const QString& detail, const QString& reason = {});
// The box that tells that the final flush failed: the data may not all be on the disk. It
// names the folder whose file system could not be flushed, where known.
MessageRequest flushFailedBox(const QByteArray& folder);

}  // namespace kestrama
