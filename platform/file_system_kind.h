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
// The kind of the file system that holds path; Local when it cannot be asked.
FileSystemKind fileSystemKindAt(const QByteArray& path);
// How many requests a run keeps in flight on that kind of file system.
int requestsInFlightFor(FileSystemKind kind);

}  // namespace kestrama
