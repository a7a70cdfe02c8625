// The flush at a run's end: the file systems changed since the last one, and how each is
// reached.

#include "platform/posix/posix_file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/posix/posix_file_steps.h"

namespace kestrama {

using namespace posix_steps;

void PosixFileOperations::takeChangesOf(FileOperations& other) {
    auto* posix = dynamic_cast<PosixFileOperations*>(&other);
    if (!posix || posix == this) return;
    // One descriptor per file system is enough to flush it.
    for (auto& [device, changed] : posix->changedFileSystems_)
        changedFileSystems_.try_emplace(device, std::move(changed));
    unflushable_.insert(unflushable_.end(), posix->unflushable_.begin(), posix->unflushable_.end());
    posix->changedFileSystems_.clear();
    posix->unflushable_.clear();
}

FileResult PosixFileOperations::syncChangedFileSystems() {
    FileResult result;
    if (!unflushable_.empty()) result = failure(EBADF, unflushable_.front());
    for (auto& [device, changed] : changedFileSystems_) {
        if (changed.fd.isOpen() && syncFileSystem(changed.fd.get()) != 0 && result.ok())
            result = failure(errno, changed.folder);
    }
    changedFileSystems_.clear();
    unflushable_.clear();
    roots_->clear();  // the run is over: the next one looks its roots up again
    {
        const std::lock_guard lock(cleanedFolders_->mutex);
        cleanedFolders_->folders.clear();
    }
    running_ = false;
    return result;
}

int PosixFileOperations::syncFileSystem(int fd) {
    return ::syncfs(fd);
}

void PosixFileOperations::noteChange(ParentDir& parent, const QByteArray& path, int fileFd) {
    if (parent.folder->noted) return;  // its file system is among those to flush
    const auto device = dev_t(parent.folder->identity.device);
    if (!changedFileSystems_.count(device)) {
        const QByteArray folder = folderOf(path);
        UniqueFd flushable = flushableDescriptor(parent.fd(), device, fileFd);
        // Told at the end: what cannot be flushed is named, never passed over.
        if (!flushable.isOpen()) unflushable_.push_back(folder);
        changedFileSystems_.emplace(device, ChangedFileSystem{std::move(flushable), folder});
    }
    parent.folder->noted = true;
}

// syncfs needs a descriptor opened for reading or writing, not just for the path: the folder
// itself, else a folder above it on the same file system (a folder may be writable without
// being readable), else the written file.
UniqueFd PosixFileOperations::flushableDescriptor(int folderFd, dev_t device, int fileFd) {
    UniqueFd readable(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QByteArray up = "..";
    for (int level = 0; !readable.isOpen() && level < 64; ++level, up += "/..") {
        UniqueFd above(::openat(folderFd, up.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat info {};
        if (!above.isOpen() || ::fstat(above.get(), &info) != 0 || info.st_dev != device) break;
        readable = std::move(above);
    }
    if (!readable.isOpen() && fileFd >= 0) readable.reset(::fcntl(fileFd, F_DUPFD_CLOEXEC, 0));
    return readable;
}

}  // namespace kestrama
