#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <vector>

#include "intake/found_file_list.h"
#include "platform/file_identity.h"

namespace kestrama {

// A folder a scan could not read, with the system's error code (0 when unknown).
struct UnreadableFolder {
    QByteArray path;  // full path, no trailing '/'
    int cause = 0;
};

// What one scan found. files, times and fingerprints run in step, numbered from 1: element
// 0 of each is empty. Large (a million files take tens of megabytes) and move-only: it is
// handed on by reference or moved, never copied.
struct ScanResult {
    FoundFileList files;
    // times[i] is the modification time of files[i] (seconds since the epoch), read by the
    // scan together with the entry.
    std::vector<qint64> times{0};
    // fingerprints[i] is what the scan read of files[i] (fingerprintOf), kept in the rows so
    // that the run copies, replaces or deletes only a file still as read.
    std::vector<FileFingerprint> fingerprints{0};
    std::vector<UnreadableFolder> unreadable;
    // Folders (full paths, no trailing '/') that hold hidden files a copy works under: a
    // killed run may have left them there, and the next synchronisation cleans them.
    std::vector<QByteArray> withLeftovers;
};

}  // namespace kestrama
