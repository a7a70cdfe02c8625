#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <vector>

#include "intake/found_file_list.h"
#include "platform/file_identity.h"

namespace AAE {

// The full paths of the last scan, as native bytes, from index 1; element 0 stays empty.
extern kestrama::FoundFileList FoundFiles;

}  // namespace AAE

namespace kestrama {

struct RunContext;

// FoundFileTimes[i] is the modification time of FoundFiles[i] (seconds since the epoch),
// read by the scan together with the entry.
extern std::vector<qint64> FoundFileTimes;
// FoundFileFingerprints[i] is what the scan read of FoundFiles[i] (fingerprintOf), kept in the
// rows so that the run copies, replaces or deletes only a file still as read.
extern std::vector<FileFingerprint> FoundFileFingerprints;
// Directories the scans since the last reset could not read (full paths, no trailing '/').
extern std::vector<QByteArray> UnreadableDirs;
// UnreadableCauses[k] is the system's error code for UnreadableDirs[k] (0 when unknown).
extern std::vector<int> UnreadableCauses;

// Empties the arrays, leaving FoundFiles, FoundFileTimes and FoundFileFingerprints with
// their element 0.
void ResetFoundFiles();
// The same for all but UnreadableDirs and UnreadableCauses, giving their memory back.
void ReleaseFoundFiles();

}  // namespace kestrama

namespace AAE {

// Appends every file below path (given with or without a trailing '/') to FoundFiles: each
// directory's own files in the order the system lists them, then its subdirectories, the one
// listed last first. Names beginning with "." are skipped, files and folders alike. A
// directory that cannot be read is noted in UnreadableDirs and skipped. Yields once per
// directory; returns false when a yield reported that the program is ending (the scan then
// stops at once).
bool ScanDir(kestrama::RunContext& ctx, const QByteArray& path);

}  // namespace AAE
