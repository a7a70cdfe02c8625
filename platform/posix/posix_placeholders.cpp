// The empty file made for a copy before its data (the placeholder), and taking it back.

#include "platform/posix/posix_file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/posix/large_files.h"
#include "platform/posix/posix_file_steps.h"
#include "platform/posix/system_calls.h"

namespace kestrama {

namespace {

using namespace posix_steps;

// An empty file dated to the epoch under a hidden name, renamed to `name` once dated
// (failing with EEXIST where anything stands). With OldNameStayed it carries `name` as well.
FileResult renameDatedHiddenFile(int dirFd, const QByteArray& name, const QByteArray& path,
                                 struct stat& info) {
    UniqueFd fd;
    QByteArray hidden;
    if (FileResult made = posix_steps::createTemporary(dirFd, fd, hidden, path); !made.ok())
        return made;
    FileResult result;
    if (futimensCall(fd.get(), kEpoch) != 0 || ::fstat(fd.get(), &info) != 0)
        result = failure(errno, path);
    if (result.ok()) result = posix_steps::renameNoReplace(dirFd, hidden, name, folderOf(path));
    if (!result.ok() && result.cause != FailureCause::OldNameStayed)
        ::unlinkat(dirFd, hidden.constData(), 0);
    return result;
}

}  // namespace

using namespace posix_steps;

FileResult PosixFileOperations::createEmptyFile(const SidePath& file, FileIdentity& created) {
    created = {};
    ParentDir parent;
    if (FileResult opened = openParent(file, parent, *roots_); !opened.ok()) return opened;
    cleanOnce(parent);
    const int dirFd = parent.fd();
    const QByteArray path = file.full();
    // An existing entry is never opened, and no file is made (and freed) only to find that.
    struct stat info {};
    if (::fstatat(dirFd, parent.name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return failure(EEXIST, path);
    if (errno != ENOENT) return failure(errno, path);

    // Dated to the epoch before it carries the name: whatever a kill leaves at the name is
    // older than any source, so the next comparison proposes the copy again instead of
    // copying an empty file over the original.
    const int error = linkDatedUnnamedFile(dirFd, parent.name, info);
    FileResult result = error == 0 ? FileResult::success() : failure(error, path);
    if (error == ENOTSUP) result = renameDatedHiddenFile(dirFd, parent.name, path, info);
    // Where its hidden name stayed too, it stands at the name all the same: the caller must
    // know it to take it back.
    if (!result.ok() && result.cause != FailureCause::OldNameStayed) return result;
    created = identityOf(info);
    lastPlaceholder_ = {created, parent.folder, parent.name};
    noteChange(parent, path);
    return result;
}

FileResult PosixFileOperations::takeBackPlaceholder(const SidePath& file,
                                                    const FileIdentity& placeholder) {
    return removeEntry(file, placeholder);
}

bool PosixFileOperations::takeBackStrayPlaceholder(const FileIdentity& placeholder,
                                                   const ParentDir& to) {
    const MadePlaceholder made = std::exchange(lastPlaceholder_, {});
    if (!made.folder || made.identity != placeholder ||
        made.folder->identity == to.folder->identity)
        return false;
    removeIfStill(made.folder->fd.get(), made.name, placeholder);
    return true;
}

int PosixFileOperations::linkOpenFile(int fd, int dirFd, const QByteArray& name) {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, dirFd, name.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// An empty file dated to the epoch, made without a name and linked at `name` once dated
// (failing with EEXIST where anything stands). Returns 0, the errno, or ENOTSUP where the
// file system cannot make a file without a name or link it, or /proc is missing.
int PosixFileOperations::linkDatedUnnamedFile(int dirFd, const QByteArray& name,
                                              struct stat& info) {
    const UniqueFd fd(openUnnamedCall(dirFd, kPrivate));
    if (!fd.isOpen())
        return errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS
                   ? ENOTSUP
                   : errno;
    if (futimensCall(fd.get(), kEpoch) != 0 || ::fstat(fd.get(), &info) != 0) return errno;
    const int error = linkOpenFile(fd.get(), dirFd, name);
    return error == ENOENT || cannotLink(error) ? ENOTSUP : error;
}

}  // namespace kestrama
