#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <memory>

#include "platform/file_operations.h"
#include "platform/unique_fd.h"

namespace kestrama {

namespace posix_steps {
class OpenRoots;
}

// The points of a copy at which a test may cut it off, as a kill or a power cut would.
enum class CopyCheckpoint {
    PlaceholderHidden,  // the placeholder has been moved to its hidden name
    ChunkWritten,       // one more chunk of data has been written
    BeforeTimeSet,      // the data and permission bits are written, the time not yet
    BeforePublish,      // the finished copy is about to take the target's name
};

// The real implementation, on the operating system's own calls.
class PosixFileOperations : public FileOperations {
public:
    PosixFileOperations();
    ~PosixFileOperations() override;

    FileResult createDirectory(const SidePath& directory) override;
    FileResult createEmptyFile(const SidePath& file, FileIdentity& created) override;
    FileResult copyFile(const SidePath& source, const SidePath& target, ExistingTarget existing,
                        const FileIdentity& placeholder = {},
                        CopyProgress* progress = nullptr) override;
    FileResult removeFile(const SidePath& file, const FileIdentity& only = {}) override;
    FileResult checkDistinctEntries(const SidePath& one, const SidePath& other) override;
    FileResult syncChangedFileSystems() override;

protected:
    // Writes part of a copy's data; returns what write(2) returns. The one place where a
    // test can make a copy fail halfway, as a full disk would.
    virtual ssize_t writeChunk(int fd, const char* data, size_t size);
    // Called as a copy passes each checkpoint; does nothing. A test cuts the copy off here.
    virtual void reached(CopyCheckpoint checkpoint);
    // The syncfs(2) of the final flush; a test makes it fail as a dying disk would.
    virtual int syncFileSystem(int fd);
    // Gives an open file without a name the name `name` through /proc; returns 0 or the
    // errno. A test takes it away (ENOENT), as a sandbox without /proc would.
    virtual int linkOpenFile(int fd, int dirFd, const QByteArray& name);

private:
    // One copy under way: the open source and the folder of its target.
    struct CopyJob {
        int sourceFd;
        const struct stat& source;
        int directoryFd;
        QByteArray sourcePath;
        QByteArray targetPath;
        CopyProgress* progress;
    };
    int linkDatedUnnamedFile(int dirFd, const QByteArray& name, struct stat& info);
    FileResult copyBesideTarget(const CopyJob& job, const QByteArray& name, bool replace,
                                FileFingerprint seen);
    FileResult copyIntoPlaceholder(const CopyJob& job, const QByteArray& name,
                                   const FileIdentity& placeholder);
    FileResult finishCopy(const CopyJob& job, UniqueFd output);
    FileResult copyContents(const CopyJob& job, int targetFd);
    void noteChange(int directoryFd);

    // One open descriptor per file system changed since the last flush.
    std::map<dev_t, UniqueFd> changedFileSystems_;
    std::unique_ptr<posix_steps::OpenRoots> roots_;
};

}  // namespace kestrama
