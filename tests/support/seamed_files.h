#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/posix/posix_file_operations.h"

namespace kestrama::testing {

// The calls of the real file layer a test can watch, delay or make fail.
enum class FileCall : quint8 {
    FolderPermissions,
    CreateDirectory,
    RemoveDirectory,
    CreateEmptyFile,
    RemoveFile,           // the user's delete
    TakeBackPlaceholder,  // the empty file made for a failed copy, removed again
    CheckDistinctEntries,
    CopyChunk,       // one piece of a copy's data; a long one may run on another thread
    SyncFileSystem,  // the syncfs of a flush: of a group of copies, and of the run's end
    FinalFlush,      // syncChangedFileSystems, at the run's end
    LinkOpenFile,    // a file made without a name gets one through /proc
};

// The openings inside a copy. They are no calls of their own: the seam fails the copy in
// their place, before anything is written, with the path the real step names.
enum class Opening : quint8 {
    Source,     // the source, opened for reading (names the source)
    Temporary,  // the hidden file a copy writes beside its target, unless it fills a placeholder
                // made for it (names the target)
};

// The real file layer, with ways in for what a test cannot cause for real: it runs as root,
// who may read and write everything, on a disk that neither fills up nor dies. Every call
// runs for real unless the test says otherwise.
class SeamedFiles final : public PosixFileOperations {
public:
    // From now on `call` fails with `error`, an errno value, as the system would answer it;
    // 0 lets it run for real again.
    void fail(FileCall call, int error);
    // From now on every copy fails at `opening` with `error`; 0 lets it run for real again.
    void failOpening(Opening opening, int error);
    // Runs `hook` before each `call`, or after it has run or failed; nullptr for none. A hook
    // may change the files, wait, or set a failure for the call it precedes.
    void before(FileCall call, std::function<void()> hook);
    void after(FileCall call, std::function<void()> hook);
    // Runs `hook` as a copy passes each checkpoint: a test cuts the copy off there.
    void onCheckpoint(std::function<void(CopyCheckpoint)> hook);
    // The disk takes `bytes` more of copied data, then is full: the piece that reaches the
    // limit is cut short there and every later one fails with ENOSPC.
    void fillDiskAfter(qint64 bytes);
    // How often `call` was made, failed calls included.
    int count(FileCall call) const;

    FileResult folderPermissions(const SidePath& folder, quint32& permissions) override;
    FileResult createDirectory(const SidePath& directory, quint32 permissions,
                               FileIdentity& created) override;
    FileResult removeDirectory(const SidePath& directory, const FileIdentity& only) override;
    FileResult createEmptyFile(const SidePath& file, FileIdentity& created) override;
    FileResult prepareCopy(const SidePath& source, const SidePath& target, ExistingTarget existing,
                           const FileIdentity& placeholder, CopyProgress* progress,
                           std::unique_ptr<PreparedCopy>& prepared) override;
    FileResult removeFile(const SidePath& file) override;
    FileResult takeBackPlaceholder(const SidePath& file, const FileIdentity& placeholder) override;
    FileResult checkDistinctEntries(const SidePath& one, const SidePath& other) override;
    FileResult syncChangedFileSystems() override;

protected:
    ssize_t copyChunk(int sourceFd, int targetFd, off_t offset, size_t size) override;
    void reached(CopyCheckpoint checkpoint) override;
    int syncFileSystem(int fd) override;
    int linkOpenFile(int fd, int dirFd, const QByteArray& name) override;

private:
    static constexpr std::size_t kCalls = std::size_t(FileCall::LinkOpenFile) + 1;
    struct Seam {
        int error = 0;
        std::function<void()> before;
        std::function<void()> after;
        std::atomic<int> count{0};
    };
    // Runs `real` for `call`, or `failed` with the error set for it, between the hooks.
    template <typename Real, typename Failed>
    auto through(FileCall call, Real real, Failed failed);
    Seam& seam(FileCall call) { return seams_[std::size_t(call)]; }
    const Seam& seam(FileCall call) const { return seams_[std::size_t(call)]; }

    std::array<Seam, kCalls> seams_;
    std::array<int, 2> openingErrors_{};
    std::function<void(CopyCheckpoint)> atCheckpoint_;
    qint64 roomLeft_ = -1;  // bytes the disk still takes; negative: no limit
};

}  // namespace kestrama::testing
