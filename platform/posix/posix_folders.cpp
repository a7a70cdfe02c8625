// Folders of the POSIX file operations: their permission bits, made and taken back.

#include "platform/posix/posix_file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/posix/large_files.h"
#include "platform/posix/posix_file_steps.h"
#include "platform/posix/system_calls.h"

namespace kestrama {

namespace {

using namespace posix_steps;

// Errors with which a file system tells that it cannot hold permission bits. EPERM too: the
// layer asks this only of what it has just made, which it owns.
bool permissionsRefused(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS ||
           error == EINVAL;
}

}  // namespace

namespace posix_steps {

FileResult setPermissions(int fd, mode_t permissions, const QByteArray& path) {
    if (fchmodCall(fd, permissions & 0777) == 0 || permissionsRefused(errno))
        return FileResult::success();
    return failure(errno, path);
}

}  // namespace posix_steps

using namespace posix_steps;

FileResult PosixFileOperations::folderPermissions(const SidePath& folder, quint32& permissions) {
    ParentDir parent;
    if (FileResult opened = openParent(folder, parent, *roots_); !opened.ok()) return opened;
    struct stat info {};
    if (::fstatat(parent.fd(), parent.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return failure(errno, folder.full());
    if (!S_ISDIR(info.st_mode)) return failure(ENOTDIR, folder.full());
    permissions = info.st_mode & 0777;
    return FileResult::success();
}

FileResult PosixFileOperations::createDirectory(const SidePath& directory, quint32 permissions,
                                                FileIdentity& created) {
    created = {};
    ParentDir parent;
    if (FileResult opened = openParent(directory, parent, *roots_); !opened.ok()) return opened;
    cleanOnce(parent);
    const QByteArray path = directory.full();
    if (::mkdirat(parent.fd(), parent.name.constData(), 0700) != 0) return failure(errno, path);
    noteChange(parent, path);
    // Made private, then given its bits through a descriptor of the folder made, so that the
    // mask does not apply (it does not to the copied files' bits either).
    const UniqueFd made(::openat(parent.fd(), parent.name.constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!made.isOpen() || ::fstat(made.get(), &info) != 0) return failure(errno, path);
    created = identityOf(info);
    if ((info.st_mode & 0777) == permissions) return FileResult::success();
    return setPermissions(made.get(), permissions, path);
}

FileResult PosixFileOperations::removeDirectory(const SidePath& directory,
                                                const FileIdentity& only) {
    ParentDir parent;
    if (FileResult opened = openParent(directory, parent, *roots_); !opened.ok()) return opened;
    const QByteArray path = directory.full();
    struct stat info {};
    if (::fstatat(parent.fd(), parent.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return failure(errno, path);
    if (!S_ISDIR(info.st_mode) || identityOf(info) != only) return failure(EEXIST, path);
    // A folder that is not empty fails here (ENOTEMPTY): whatever went in meanwhile stays.
    if (::unlinkat(parent.fd(), parent.name.constData(), AT_REMOVEDIR) != 0)
        return failure(errno, path);
    // Kept open, it would make a later operation below it fail in a folder that is gone.
    roots_->forget(directory.root, directory.relative);
    noteChange(parent, path);
    return FileResult::success();
}

}  // namespace kestrama
