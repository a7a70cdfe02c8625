#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>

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
    // Reads the size bytes that should be the rest of the file, asking for one more (buffer
    // holds size + 1): size + 1 when the file goes on, so that one that grew since it was
    // measured shows it without asking for its length again; fewer than size at its end;
    // -1 on failure.
    virtual qint64 readRest(Handle file, char* buffer, qint64 size) {
        return readFully(file, buffer, size + 1);
    }
    virtual void close(Handle file) = 0;
    // Reads the names of a folder (native path, no trailing '/') whose files come next, for
    // nothing but what the system learns on the way: on a share one listing tells the client
    // every file's attributes, which spares each file's own look-up.
    virtual void readFolderAhead(const QByteArray& folder) { (void)folder; }
    // A reader of the same files for another thread, so that several pairs can be read at
    // once; empty when this reader must be the only one (the run then reads pair by pair).
    virtual std::unique_ptr<ContentReader> readerForAnotherThread() { return nullptr; }
    // The run is over: what an implementation kept to speed up the look-ups of its paths
    // (open folders) must not outlive it.
    virtual void forgetFolders() {}
};

}  // namespace kestrama
