#pragma once

#include <array>

#include "platform/content_reader.h"
#include "platform/posix/posix_file_operations.h"

namespace kestrama {

// The real implementation, on the operating system's own calls.
class PosixContentReader : public ContentReader {
public:
    qint64 fileLength(const QByteArray& path) override;
    Handle openForReading(const QByteArray& path) override;
    qint64 openFileLength(Handle file) override;
    qint64 readFully(Handle file, char* buffer, qint64 size) override;
    qint64 readRest(Handle file, char* buffer, qint64 size) override;
    void close(Handle file) override;
    void forgetFolders() override;
    void readFolderAhead(const QByteArray& folder) override;
    std::unique_ptr<ContentReader> readerForAnotherThread() override;

private:
    // The folder of path opened (and kept for the next files of the run), and the file's
    // own name (within path); -1 when the folder cannot be opened.
    int folderOf(const QByteArray& path, const char*& name);

    // The folders of the last pairs: a run looks up file after file in the same two
    // folders, and a look-up from an open folder does not walk the whole path again.
    struct OpenFolder {
        QByteArray path;
        UniqueFd fd;
    };
    std::array<OpenFolder, 4> folders_;
    std::size_t nextFolder_ = 0;
};

}  // namespace kestrama
