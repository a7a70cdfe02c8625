#pragma once

#include <QByteArray>

namespace kestrama {

// Where a tree lies, as far as the speed of single requests goes.
enum class FileSystemKind {
    Local,   // a disk of this machine: a request is answered in microseconds
    Remote,  // a network share or a file system served by a process (FUSE): each request
             // may be a round trip, so many are kept waiting at once
};

// The kind of the file system with the given statfs type (f_type).
FileSystemKind fileSystemKindOfType(long type);
// Whether a flush of the whole file system (syncfs) with that statfs type reaches its storage.
// Not on a share or a file system served by a process (FUSE: sshfs, ntfs-3g, exFAT, gvfs):
// there only a flush of each file is handed on to the server or the disk.
bool wholeFlushReachesStorage(long type);
// The kind of the file system that holds path; Local when it cannot be asked.
FileSystemKind fileSystemKindAt(const QByteArray& path);
// How many requests a run keeps in flight on that kind of file system.
int requestsInFlightFor(FileSystemKind kind);

}  // namespace kestrama
