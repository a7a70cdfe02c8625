#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/file_operations.h"
#include "platform/posix/unique_fd.h"

namespace kestrama {

namespace posix_steps {
class OpenFolders;
struct OpenFolder;
struct ParentDir;
}  // namespace posix_steps

// The points of a copy at which a test may cut it off, as a kill or a power cut would.
enum class CopyCheckpoint {
    PlaceholderHidden,  // the placeholder has been moved to its hidden name
    ChunkWritten,       // one more chunk of data has been written
    BeforeTimeSet,      // the data and permission bits are written, the time not yet
    BeforePublish,      // the finished copy, its data on disk, is about to take the target's name
};

// The real implementation, on the operating system's own calls.
class PosixFileOperations : public FileOperations {
public:
    PosixFileOperations();
    ~PosixFileOperations() override;

    FileResult folderPermissions(const SidePath& folder, quint32& permissions) override;
    FileResult createDirectory(const SidePath& directory, quint32 permissions,
                               FileIdentity& created) override;
    FileResult removeDirectory(const SidePath& directory, const FileIdentity& only) override;
    FileResult createEmptyFile(const SidePath& file, FileIdentity& created) override;
    FileResult prepareCopy(const SidePath& source, const SidePath& target, ExistingTarget existing,
                           const FileIdentity& placeholder, CopyProgress* progress,
                           std::unique_ptr<PreparedCopy>& prepared) override;
    void flushPrepared(const std::vector<PreparedCopy*>& copies) override;
    FileResult removeFile(const SidePath& file) override;
    FileResult takeBackPlaceholder(const SidePath& file, const FileIdentity& placeholder) override;
    FileResult checkDistinctEntries(const SidePath& one, const SidePath& other) override;
    void cleanLeftovers(const SidePath& folder) override;
    FileResult syncChangedFileSystems() override;
    std::unique_ptr<FileOperations> filesForAnotherThread() override;
    void takeChangesOf(FileOperations& other) override;

protected:
    // Copies up to `size` bytes of a copy's data from `offset` of the source to the same
    // offset of the target; returns the bytes copied, 0 at the source's end, or -1 with
    // errno. The one place where a test can make a copy fail halfway, as a full disk would.
    virtual ssize_t copyChunk(int sourceFd, int targetFd, off_t offset, size_t size);
    // Called as a copy passes each checkpoint; does nothing. A test cuts the copy off here.
    virtual void reached(CopyCheckpoint checkpoint);
    // The syncfs(2) of a flush (of a group of copies, and the run's final one); a test makes
    // it fail as a dying disk would.
    virtual int syncFileSystem(int fd);
    // Gives an open file without a name the name `name` through /proc; returns 0 or the
    // errno. A test takes it away (ENOENT), as a sandbox without /proc would.
    virtual int linkOpenFile(int fd, int dirFd, const QByteArray& name);

private:
    class Prepared;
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
    FileResult fillTemporary(const CopyJob& job, Prepared& copy);
    FileResult fillPlaceholder(const CopyJob& job, const QByteArray& name,
                               const FileIdentity& placeholder, Prepared& copy);
    FileResult writeCopy(const CopyJob& job, int targetFd);
    FileResult copyContents(const CopyJob& job, int targetFd);
    FileResult copyExtent(const CopyJob& job, int targetFd, off_t& offset, off_t end);
    ssize_t copyPiece(const CopyJob& job, int targetFd, off_t offset, size_t size);
    // Removes the file (not a folder), only while it is still `only` where that is valid.
    FileResult removeEntry(const SidePath& file, const FileIdentity& only);
    FileResult removeUnchanged(int dirFd, const QByteArray& name, FileFingerprint seen,
                               const QByteArray& path);
    void cleanOnce(posix_steps::ParentDir& parent);
    // The run begins with its first change, unless it has begun.
    void enterRun();
    // Notes the file system of a change at `path` (in `parent`) for the final flush.
    // `fileFd`, when given, is a file written there.
    void noteChange(posix_steps::ParentDir& parent, const QByteArray& path, int fileFd = -1);
    static UniqueFd flushableDescriptor(int folderFd, dev_t device, int fileFd);

    // Per file system changed since the last flush: a descriptor to flush it by (none when
    // no way was found) and the first folder changed there, to name it.
    struct ChangedFileSystem {
        UniqueFd fd;
        QByteArray folder;
    };
    std::map<dev_t, ChangedFileSystem> changedFileSystems_;
    std::vector<QByteArray> unflushable_;  // folders on file systems found no way to flush
    // The folders (device, inode) cleaned of leftover temporary files since the last flush,
    // shared with the file layers made for other threads of the run: a folder is listed for
    // leftovers once per run, not once per thread.
    struct CleanedFolders {
        std::mutex mutex;
        std::set<std::pair<quint64, quint64>> folders;
    };
    std::shared_ptr<CleanedFolders> cleanedFolders_ = std::make_shared<CleanedFolders>();
    std::unique_ptr<posix_steps::OpenFolders> roots_;
    // For copies the kernel cannot make by itself; made when first needed.
    std::vector<char> buffer_;
    bool running_ = false;
    // The empty file made last (createEmptyFile) and the folder it was made in: the copy into
    // it may find its folder moved away and another made in its place, and then takes it
    // back there instead of leaving an empty file dated 1970 under the user's name.
    struct MadePlaceholder {
        FileIdentity identity;
        std::shared_ptr<posix_steps::OpenFolder> folder;
        QByteArray name;
    };
    MadePlaceholder lastPlaceholder_;
    // Whether the placeholder lies in another folder than `to`; then it is removed there.
    bool takeBackStrayPlaceholder(const FileIdentity& placeholder,
                                  const posix_steps::ParentDir& to);
};

}  // namespace kestrama
