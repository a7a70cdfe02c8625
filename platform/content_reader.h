#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace kestrama {

// Measures and reads the two files of a pair for the binary comparison.
// Works on native paths (bytes); a test double overrides single methods to inject failures.
// Every failure is a value (-1), so the comparison decides what a failure means for the row.
class ContentReader {
public:
    using Handle = int;
    static constexpr Handle kNoFile = -1;

    virtual ~ContentReader() = default;

    // Length in bytes of the regular file at path, links followed; -1 when it cannot be
    // measured or is not a regular file (nothing is opened for this).
    virtual qint64 fileLength(const QByteArray& path) = 0;
    // Opens the file at path for reading, without ever blocking on it; kNoFile when it
    // cannot be opened or turns out not to be a regular file.
    virtual Handle openForReading(const QByteArray& path) = 0;
    // Current length of an open file; -1 on failure.
    virtual qint64 openFileLength(Handle file) = 0;
    // Reads size bytes at the current position, resuming after interrupted and short reads;
    // fewer only at the end of the file; -1 on failure.
    virtual qint64 readFully(Handle file, char* buffer, qint64 size) = 0;
    virtual void close(Handle file) = 0;
};

}  // namespace kestrama
