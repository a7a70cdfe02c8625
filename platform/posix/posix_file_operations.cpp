// The POSIX file operations: the layer itself, its layers for other threads, and the seams
// of a copy that a test overrides.

#include "platform/posix/posix_file_operations.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "platform/posix/large_files.h"
#include "platform/posix/posix_file_steps.h"

namespace kestrama {

namespace {

using namespace posix_steps;

// The bytes a copy moves at once where the kernel cannot copy by itself.
constexpr size_t kBufferBytes = 256 * 1024;

// Errors with which a file system turns the kernel's copy down, not the copy itself.
bool kernelCopyRefused(int error) {
    return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
           error == EINVAL;
}

}  // namespace

using namespace posix_steps;

PosixFileOperations::PosixFileOperations() : roots_(std::make_unique<OpenFolders>()) {}

PosixFileOperations::~PosixFileOperations() = default;

std::unique_ptr<FileOperations> PosixFileOperations::filesForAnotherThread() {
    // Part of this run: its hidden files are the run's, which no cleaner of the run takes.
    enterRun();
    auto files = std::make_unique<PosixFileOperations>();
    files->running_ = true;
    files->cleanedFolders_ = cleanedFolders_;
    return files;
}

ssize_t PosixFileOperations::copyChunk(int sourceFd, int targetFd, off_t offset, size_t size) {
    loff_t from = offset;
    loff_t to = offset;
    const ssize_t copied = ::copy_file_range(sourceFd, &from, targetFd, &to, size, 0);
    // Some file systems refuse the kernel's copy, and some report 0 for data they cannot
    // copy that way: both go through a buffer here, which tells a real end from either.
    if (copied > 0 || (copied < 0 && !kernelCopyRefused(errno))) return copied;
    if (buffer_.empty()) buffer_.resize(kBufferBytes);
    const ssize_t got = ::pread(sourceFd, buffer_.data(), std::min(size, buffer_.size()), offset);
    if (got <= 0) return got;
    ssize_t done = 0;
    while (done < got) {
        const ssize_t written =
            ::pwrite(targetFd, buffer_.data() + done, size_t(got - done), offset + done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return -1;
        if (written == 0) {
            errno = ENOSPC;
            return -1;
        }
        done += written;
    }
    return got;
}

void PosixFileOperations::reached(CopyCheckpoint) {}

}  // namespace kestrama
