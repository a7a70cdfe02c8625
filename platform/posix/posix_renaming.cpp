// Naming files without replacing others: the rename that never replaces, moving a file aside
// to a hidden name, parking it where no cleaner takes it, and fresh hidden files.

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

// Errors with which renameat2 tells that the file system knows no such rename (FUSE answers
// EINVAL for flags its server lacks).
bool renameRefused(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// For a file system with neither rename flags nor hard links (exFAT, rclone), or whose links
// are files of their own (sshfs): `to` is held by an empty file created exclusively, and the
// file is renamed over it while it is still that file, so what appears at the name first is
// never replaced. Dated to the epoch at once, whatever a kill leaves at the name never passes
// for newer than a source.
FileResult renameOverHeldName(int dirFd, const QByteArray& from, const QByteArray& to,
                              const QByteArray& folder) {
    const QByteArray path = folder + to;
    UniqueFd held(::openat(dirFd, to.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                           kPrivate));
    if (!held.isOpen()) return failure(errno, path);
    const bool dated = futimensCall(held.get(), kEpoch) == 0;
    const int datingError = errno;
    struct stat made {};
    if (::fstat(held.get(), &made) != 0) return failure(errno, path);  // not known as ours
    const FileIdentity ours = identityOf(made);
    if (!dated) {
        removeIfStill(dirFd, to, ours);
        return failure(datingError, path);
    }
    // Closed first: a share may refuse to rename over a file that is open, and FUSE moves an
    // open one aside instead of replacing it.
    held.reset();
    struct stat standing {};
    if (::fstatat(dirFd, to.constData(), &standing, AT_SYMLINK_NOFOLLOW) != 0 ||
        identityOf(standing) != ours)
        return failure(EEXIST, path);
    if (replacingRename(dirFd, from.constData(), to.constData()) == 0) return FileResult::success();
    const int error = errno;
    removeIfStill(dirFd, to, ours);
    // A file system that renames not even over its own empty file has no way left.
    if (renameRefused(error) || error == EEXIST || error == ENOTEMPTY)
        return FileResult::refused(FailureCause::NoSafeRename, path);
    return failure(error, path);
}

}  // namespace

namespace posix_steps {

// Errors with which linkat tells that the file system makes no hard links at all.
bool cannotLink(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS ||
           error == EXDEV;
}

// Removes the entry at `name` only while it is still `file`: what took its place stays.
void removeIfStill(int dirFd, const QByteArray& name, const FileIdentity& file) {
    struct stat now {};
    if (::fstatat(dirFd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        identityOf(now) == file)
        ::unlinkat(dirFd, name.constData(), 0);
}

// Renames within one folder and never replaces. A file system without RENAME_NOREPLACE gets
// a hard link and the old name's removal; one without hard links gets the name held by an
// empty file of its own first. A check and a plain rename alone would replace a file that
// appeared in between.
FileResult renameNoReplace(int dirFd, const QByteArray& from, const QByteArray& to,
                           const QByteArray& folder) {
    if (renameat2Call(dirFd, from.constData(), dirFd, to.constData(), RENAME_NOREPLACE) == 0)
        return FileResult::success();
    if (!renameRefused(errno)) return failure(errno, folder + to);
    if (linkatCall(dirFd, from.constData(), dirFd, to.constData(), 0) != 0) {
        if (cannotLink(errno)) return renameOverHeldName(dirFd, from, to, folder);
        return failure(errno, folder + to);
    }
    // sshfs numbers each name apart: there the link is another file by its identity, and every
    // check by identity after it would fail. It goes again, and the name is held instead,
    // which a rename keeps.
    struct stat old {};
    struct stat linked {};
    if (::fstatat(dirFd, from.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fstatat(dirFd, to.constData(), &linked, AT_SYMLINK_NOFOLLOW) == 0 &&
        identityOf(old) != identityOf(linked)) {
        removeIfStill(dirFd, to, identityOf(linked));
        return renameOverHeldName(dirFd, from, to, folder);
    }
    if (unlinkatCall(dirFd, from.constData(), 0) == 0) return FileResult::success();
    FileResult stayed = failure(errno, folder + from);
    stayed.cause = FailureCause::OldNameStayed;
    return stayed;
}

// Moves the entry at `name` to a fresh hidden name, never replacing one.
FileResult moveAside(int dirFd, const QByteArray& name, QByteArray& hidden,
                     const QByteArray& path) {
    const QByteArray folder = folderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = temporaryName();
        FileResult moved = renameNoReplace(dirFd, name, candidate, folder);
        if (moved.ok()) {
            hidden = candidate;
            return FileResult::success();
        }
        if (moved.cause == FailureCause::OldNameStayed) {
            // Still under the target's name, it must not be filled: the new name goes again.
            if (::unlinkat(dirFd, candidate.constData(), 0) != 0)
                moved.path = folder + candidate;
            else
                moved = failure(moved.code, path);
            return moved;
        }
        if (moved.code != EEXIST || moved.cause != FailureCause::System) {
            moved.path = path;
            return moved;
        }
    }
    return failure(EEXIST, path);
}

QByteArray parkAside(int dirFd, const QByteArray& hidden, const QByteArray& folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = parkedName();
        const FileResult moved = renameNoReplace(dirFd, hidden, candidate, folder);
        // Linked, it lies under the parked name too; the hidden one is only a second name.
        if (moved.ok() || moved.cause == FailureCause::OldNameStayed) return folder + candidate;
        if (moved.code != EEXIST || moved.cause != FailureCause::System) break;
    }
    return folder + hidden;
}

// Creates a new hidden file in the folder, exclusively, so that a stale one is never reused.
FileResult createTemporary(int dirFd, UniqueFd& fd, QByteArray& name, const QByteArray& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = temporaryName();
        fd.reset(::openat(dirFd, candidate.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivate));
        if (fd.isOpen()) {
            if (!lockAsWriter(fd.get())) continue;  // a cleaner's, which removes it
            name = candidate;
            return FileResult::success();
        }
        if (errno != EEXIST) return failure(errno, path);
    }
    return failure(EEXIST, path);
}

}  // namespace posix_steps

}  // namespace kestrama
