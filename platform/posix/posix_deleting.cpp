// Deleting a file: the user's delete, the removal it shares with taking back a placeholder,
// and the check that the other side is not the same entry.

#include "platform/posix/posix_file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/posix/large_files.h"
#include "platform/posix/posix_file_steps.h"
#include "platform/posix/system_calls.h"

namespace kestrama {

using namespace posix_steps;

FileResult PosixFileOperations::removeFile(const SidePath& file) {
    return removeEntry(file, {});
}

FileResult PosixFileOperations::removeEntry(const SidePath& file, const FileIdentity& only) {
    ParentDir parent;
    if (FileResult opened = openParent(file, parent, *roots_); !opened.ok()) return opened;
    cleanOnce(parent);
    const QByteArray path = file.full();
    struct stat info {};
    if (::fstatat(parent.fd(), parent.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return failure(errno, path);
    if (S_ISDIR(info.st_mode)) return failure(EISDIR, path);
    if (only.isValid() && identityOf(info) != only) return failure(EEXIST, path);
    FileResult result = removeUnchanged(parent.fd(), parent.name, file.seen, path);
    if (result.ok()) noteChange(parent, path);
    return result;
}

// The file is moved to a hidden name first and checked there, so that no file swapped in
// between the check and the removal is removed; where the file system cannot move without
// replacing, it is checked just before. Without AT_REMOVEDIR a directory is refused and a
// link is removed itself.
FileResult PosixFileOperations::removeUnchanged(int dirFd, const QByteArray& name,
                                                FileFingerprint seen, const QByteArray& path) {
    if (seen != 0) {
        struct stat checked {};
        if (FileResult unchanged = checkUnchanged(dirFd, name, seen, path, checked);
            !unchanged.ok())
            return unchanged;
        QByteArray hidden;
        FileResult moved = moveAside(dirFd, name, hidden, path);
        if (moved.ok()) {
            if (FileResult same = checkMovedUnchanged(dirFd, hidden, checked, path); !same.ok()) {
                // Something new took the name meanwhile: this one is parked where no cleaner
                // takes it, and the box says where.
                if (!renameNoReplace(dirFd, hidden, name, folderOf(path)).ok())
                    return FileResult::refused(FailureCause::MovedAside,
                                               parkAside(dirFd, hidden, folderOf(path)));
                return same;
            }
            if (::unlinkat(dirFd, hidden.constData(), 0) != 0) return failure(errno, path);
            return FileResult::success();
        }
        if (moved.cause != FailureCause::NoSafeRename) return moved;
    }
    if (::unlinkat(dirFd, name.constData(), 0) != 0) return failure(errno, path);
    return FileResult::success();
}

FileResult PosixFileOperations::checkDistinctEntries(const SidePath& one, const SidePath& other) {
    ParentDir first, second;
    if (FileResult opened = openParent(one, first, *roots_); !opened.ok()) return opened;
    // Not knowing the other side is not "different": it may be the only copy.
    if (FileResult opened = openParent(other, second, *roots_); !opened.ok())
        return FileResult::refused(FailureCause::OtherSideUnknown, other.full());
    struct stat a {};
    struct stat b {};
    if (::fstatat(first.fd(), first.name.constData(), &a, AT_SYMLINK_NOFOLLOW) != 0)
        return FileResult::success();  // nothing to delete: the delete says so
    if (::fstatat(second.fd(), second.name.constData(), &b, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? FileResult::success()
                               : FileResult::refused(FailureCause::OtherSideUnknown, other.full());
    if (identityOf(a) != identityOf(b)) {
        // The other side a link to this file: deleting it leaves the link pointing nowhere.
        struct stat followed {};
        if (S_ISLNK(b.st_mode) &&
            ::fstatat(second.fd(), second.name.constData(), &followed, 0) == 0 &&
            identityOf(followed) == identityOf(a))
            return FileResult::refused(FailureCause::SameEntry, one.full());
        return FileResult::success();
    }
    // One inode: one entry when it has no other name (the same folder reached twice, or a
    // file system that folds letter case), or when both name it in the same folder. Two hard
    // links are two entries: deleting one leaves the other.
    const bool sameFolder = first.folder->identity == second.folder->identity;
    if (a.st_nlink <= 1 || (sameFolder && first.name == second.name))
        return FileResult::refused(FailureCause::SameEntry, one.full());
    return FileResult::success();
}

}  // namespace kestrama
