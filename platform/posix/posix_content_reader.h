#pragma once

#include <array>
#include <climits>

#include "platform/content_reader.h"
#include "platform/posix/posix_file_operations.h"
#include "platform/posix/read_ahead.h"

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
    // One read at the file's position. One that would wait for the disk asks for what the
    // run reads next first (ReadAhead); a run whose files are in the page cache asks nothing.
    ssize_t readOnce(Handle file, char* buffer, std::size_t size);
    void missed(Handle file);

    // Where an open file lies, to read its folder ahead when a read of it waits. Kept without
    // allocating: every file of a run passes here.
    struct OpenFile {
        Handle file = kNoFile;
        int folderFd = -1;
        qint64 position = 0;  // from the reads so far
        std::array<char, NAME_MAX + 1> name{};
    };

    // The folders of the last pairs: a run looks up file after file in the same two
    // folders, and a look-up from an open folder does not walk the whole path again.
    struct OpenFolder {
        QByteArray path;
        UniqueFd fd;
    };
    std::array<OpenFolder, 4> folders_;
    std::size_t nextFolder_ = 0;
    std::array<OpenFile, 4> openFiles_;
    ReadAhead readAhead_;
    bool missSeen_ = false;    // in this run: the disk answers, the next folders are read ahead
    bool tellsMisses_ = true;  // false where reads cannot be asked not to wait
};

}  // namespace kestrama
