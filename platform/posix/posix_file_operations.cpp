#include "platform/posix/posix_file_operations.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QList>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <vector>

#include "platform/posix/large_files.h"
#include "platform/posix/posix_file_steps.h"
#include "platform/posix/system_calls.h"

namespace kestrama {

namespace {

using namespace posix_steps;

// The bytes a copy moves at once where the kernel cannot copy by itself.
constexpr size_t kBufferBytes = 256 * 1024;

// Placeholders and temporary files are the owner's alone until the copy has written its data
// and given it the source's bits: a private source is never readable by others meanwhile.
constexpr mode_t kPrivate = 0600;

// Errors with which a file system turns the kernel's copy down, not the copy itself.
bool kernelCopyRefused(int error) {
    return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
           error == EINVAL;
}

bool isPlainComponent(const QByteArray& component) {
    return !component.isEmpty() && component != "." && component != ".." &&
           !component.contains('\0');
}

// Opens the folder below the root in one call that refuses every link on the way and every
// way out of the root: the same as walking it folder by folder, for a third of the calls.
// -1 with errno ENOSYS on a kernel that does not know the call, EPERM where a sandbox
// forbids it.
int openBeneath(int rootFd, const QByteArray& folder) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    long fd;
    do {
        fd = openat2Call(rootFd, folder.constData(), &how, sizeof how);
    } while (fd < 0 && (errno == EINTR || errno == EAGAIN));  // EAGAIN: renamed meanwhile
    if (fd < 0 && errno == ELOOP) errno = ENOTDIR;            // a link where a folder should be
    return int(fd);
}

// Opens a file below the root for reading in one call that refuses every link and every way
// out of the root. -1 with errno otherwise: ELOOP for a link on the way or at the end,
// ENOSYS or EPERM where the call is not to be had.
int openFileBeneath(int rootFd, const QByteArray& relative) {
    open_how how{};
    how.flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    long fd;
    do {
        fd = openat2Call(rootFd, relative.constData(), &how, sizeof how);
    } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
    return int(fd);
}

// A path the file layer takes: below a root that is set (never the working directory), and
// without components like "..".
FileResult checkPath(const SidePath& path, QList<QByteArray>& components) {
    if (!path.root.startsWith('/')) return failure(EINVAL, path.full());
    components = path.relative.split('/');
    for (const QByteArray& component : components)
        if (!isPlainComponent(component)) return failure(EINVAL, path.full());
    return FileResult::success();
}

// Walks from the root to the folder of the last component, one folder at a time, where
// openat2 is not to be had.
FileResult walkFolders(int rootFd, const SidePath& path, const QList<QByteArray>& components,
                       UniqueFd& dir) {
    QByteArray walked = path.root;
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        walked += components[i];
        UniqueFd next(::openat(dir.isOpen() ? dir.get() : rootFd, components[i].constData(),
                               O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.isOpen()) return failure(errno, walked);
        // With O_PATH a link opens as itself instead of failing: refuse it here.
        struct stat info {};
        if (::fstat(next.get(), &info) != 0) return failure(errno, walked);
        if (!S_ISDIR(info.st_mode)) return failure(ENOTDIR, walked);
        dir = std::move(next);
        walked += '/';
    }
    return FileResult::success();
}

// Opens the folder that holds the path's last component: in one call where the system
// allows it, else folder by folder.
FileResult openFolderOfEntry(int rootFd, const SidePath& path, const QList<QByteArray>& components,
                             UniqueFd& dir) {
    if (components.size() > 1) {
        const QByteArray folder = path.relative.left(path.relative.lastIndexOf('/'));
        dir.reset(openBeneath(rootFd, folder));
        if (dir.isOpen()) return FileResult::success();
        if (errno != ENOSYS && errno != EPERM) return failure(errno, path.root + folder);
        if (FileResult walked = walkFolders(rootFd, path, components, dir); !walked.ok())
            return walked;
    }
    // The root stays open for the next operation: its entries get a descriptor of their own.
    if (!dir.isOpen()) dir.reset(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    if (!dir.isOpen()) return failure(errno, path.root);
    return FileResult::success();
}

constexpr struct timespec kEpoch[2] = {{0, UTIME_OMIT}, {0, 0}};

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

// Errors with which linkat tells that the file system makes no hard links at all.
bool cannotLink(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS ||
           error == EXDEV;
}

// Errors with which renameat2 tells that the file system knows no such rename (FUSE answers
// EINVAL for flags its server lacks).
bool renameRefused(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// Errors with which a file system tells that it cannot hold permission bits. EPERM too: the
// layer asks this only of what it has just made, which it owns.
bool permissionsRefused(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS ||
           error == EINVAL;
}

// Removes the entry at `name` only while it is still `file`: what took its place stays.
void removeIfStill(int dirFd, const QByteArray& name, const FileIdentity& file) {
    struct stat now {};
    if (::fstatat(dirFd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        identityOf(now) == file)
        ::unlinkat(dirFd, name.constData(), 0);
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

// The root must still be the folder that was dropped: after an unmount its empty mount
// point stands at the same path, and another disk may have been mounted there since. It is
// looked up once per run; the folders below it are looked up at every use.
FileResult OpenFolders::openRoot(const SidePath& path, int& fd) {
    const auto known = roots_.find(path.root);
    const bool anyFolder = !path.rootIdentity.isValid();
    if (known != roots_.end() && (anyFolder || known->second.identity == path.rootIdentity)) {
        fd = known->second.fd.get();
        return FileResult::success();
    }
    UniqueFd opened(::open(path.root.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!opened.isOpen()) return failure(errno, path.root);
    struct stat info {};
    if (::fstat(opened.get(), &info) != 0) return failure(errno, path.root);
    if (!anyFolder && identityOf(info) != path.rootIdentity)
        return FileResult::refused(FailureCause::RootReplaced, path.root);
    if (roots_.size() >= kKeptRoots) clear();  // their folders go with them
    fd = opened.get();
    roots_[path.root] = {std::move(opened), identityOf(info)};
    return FileResult::success();
}

std::shared_ptr<OpenFolder> OpenFolders::find(const QByteArray& root,
                                              const QByteArray& folder) const {
    const auto known = folders_.find(root + '\0' + folder);
    return known == folders_.end() ? nullptr : known->second;
}

void OpenFolders::forget(const QByteArray& root, const QByteArray& folder) {
    const QByteArray key = root + '\0' + folder;
    for (auto it = folders_.lower_bound(key); it != folders_.end() && it->first.startsWith(key);) {
        const bool below = it->first.size() == key.size() || it->first[key.size()] == '/';
        it = below ? folders_.erase(it) : std::next(it);
    }
}

std::shared_ptr<OpenFolder> OpenFolders::keep(const QByteArray& root, const QByteArray& folder,
                                              UniqueFd fd, const FileIdentity& identity) {
    if (folders_.size() >= kKeptFolders) folders_.clear();  // held ones stay open
    auto kept = std::make_shared<OpenFolder>();
    kept->fd = std::move(fd);
    kept->identity = identity;
    folders_[root + '\0' + folder] = kept;
    return kept;
}

// Walks from the root to the folder of the path's last entry. The root itself may be a
// link (a dropped folder that is one is followed); below it no link is followed, so that
// nothing inside a tree can steer an operation outside it. Names like ".." are refused.
FileResult openParent(const SidePath& path, ParentDir& parent, OpenFolders& open) {
    QList<QByteArray> components;
    if (FileResult checked = checkPath(path, components); !checked.ok()) return checked;

    int rootFd = -1;
    if (FileResult root = open.openRoot(path, rootFd); !root.ok()) return root;
    const qsizetype slash = path.relative.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : path.relative.left(slash);
    parent.name = components.last();
    parent.folder = open.find(path.root, folder);
    // The root is the dropped folder; a folder below it is resolved anew, unless the call
    // just before resolved it.
    const QByteArray key = path.root + '\0' + folder;
    const bool justResolved = open.takeJustResolved(key);
    if (parent.folder && (folder.isEmpty() || justResolved)) return FileResult::success();
    UniqueFd dir;
    if (FileResult opened = openFolderOfEntry(rootFd, path, components, dir); !opened.ok())
        return opened;
    struct stat info {};
    if (::fstat(dir.get(), &info) != 0) return failure(errno, path.root + folder);
    if (!parent.folder || parent.folder->identity != identityOf(info))
        parent.folder = open.keep(path.root, folder, std::move(dir), identityOf(info));
    open.markResolved(key);
    return FileResult::success();
}

FileResult confirmParent(const SidePath& path, const ParentDir& parent, OpenFolders& open) {
    ParentDir now;
    if (FileResult opened = openParent(path, now, open); !opened.ok()) return opened;
    if (now.folder->identity != parent.folder->identity)
        return FileResult::refused(FailureCause::FolderMoved, path.full());
    return FileResult::success();
}

// Opens the source for reading. Its kind is checked before the open, since opening a
// FIFO or a device can block or have effects of its own.
// The file must be what the drop read: its fingerprint covers the inode, so a file swapped in
// since is never taken for it.
FileResult checkOpenSource(const UniqueFd& fd, FileFingerprint seen, struct stat& info,
                           const QByteArray& path) {
    if (::fstat(fd.get(), &info) != 0) return failure(errno, path);
    if (!S_ISREG(info.st_mode)) return failure(EINVAL, path);  // swapped since the check
    if (seen != 0 && fingerprintOf(info) != seen)
        return FileResult::refused(FailureCause::ChangedSinceRead, path);
    return FileResult::success();
}

FileResult openSource(const SidePath& source, UniqueFd& fd, struct stat& info, OpenFolders& open) {
    // The usual case in three calls: its kind looked at (no FIFO or device is ever opened),
    // then opened beneath the root without a link, then checked. Anything else (a link, a
    // kernel without openat2, a failure) takes the way folder by folder, which says why.
    QList<QByteArray> components;
    int rootFd = -1;
    if (checkPath(source, components).ok() && open.openRoot(source, rootFd).ok() &&
        ::fstatat(rootFd, source.relative.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
        fd.reset(openFileBeneath(rootFd, source.relative));
        if (fd.isOpen()) return checkOpenSource(fd, source.seen, info, source.full());
    }
    ParentDir from;
    if (FileResult opened = openParent(source, from, open); !opened.ok()) return opened;
    const QByteArray path = source.full();
    const char* name = from.name.constData();
    if (::fstatat(from.fd(), name, &info, AT_SYMLINK_NOFOLLOW) != 0) return failure(errno, path);
    // A link swapped in after the drop would bring a file from anywhere: it is followed only
    // to the file the drop read, which the fingerprint (inode included) tells.
    const bool link = S_ISLNK(info.st_mode);
    if (link && source.seen == 0) return failure(ELOOP, path);
    if (link && ::fstatat(from.fd(), name, &info, 0) != 0) return failure(errno, path);
    if (!S_ISREG(info.st_mode)) return failure(S_ISDIR(info.st_mode) ? EISDIR : EINVAL, path);
    fd.reset(::openat(from.fd(), name,
                      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (link ? 0 : O_NOFOLLOW)));
    if (!fd.isOpen()) return failure(errno, path);
    return checkOpenSource(fd, source.seen, info, path);
}

// The file at `name` must still be what the drop read (links followed, as the scan reads).
// `read` receives what was found.
FileResult checkUnchanged(int dirFd, const QByteArray& name, FileFingerprint seen,
                          const QByteArray& path, struct stat& read) {
    if (::fstatat(dirFd, name.constData(), &read, 0) != 0) return failure(errno, path);
    if (seen != 0 && fingerprintOf(read) != seen)
        return FileResult::refused(FailureCause::ChangedSinceRead, path);
    return FileResult::success();
}

FileResult checkUnchanged(int dirFd, const QByteArray& name, FileFingerprint seen,
                          const QByteArray& path) {
    if (seen == 0) return FileResult::success();
    struct stat read {};
    return checkUnchanged(dirFd, name, seen, path, read);
}

// The file moved from where it was checked to `name` is still the one checked: a rename
// changes its change time, not its inode, size or modification time.
FileResult checkMovedUnchanged(int dirFd, const QByteArray& name, const struct stat& checked,
                               const QByteArray& path) {
    struct stat now {};
    if (::fstatat(dirFd, name.constData(), &now, 0) != 0) return failure(errno, path);
    const bool same = identityOf(now) == identityOf(checked) && now.st_size == checked.st_size &&
                      now.st_mtim.tv_sec == checked.st_mtim.tv_sec &&
                      now.st_mtim.tv_nsec == checked.st_mtim.tv_nsec;
    return same ? FileResult::success() : FileResult::refused(FailureCause::ChangedSinceRead, path);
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

FileResult setPermissions(int fd, mode_t permissions, const QByteArray& path) {
    if (fchmodCall(fd, permissions & 0777) == 0 || permissionsRefused(errno))
        return FileResult::success();
    return failure(errno, path);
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

using namespace posix_steps;

// --- PosixFileOperations ---

PosixFileOperations::PosixFileOperations() : roots_(std::make_unique<OpenFolders>()) {}

PosixFileOperations::~PosixFileOperations() = default;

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

bool PosixFileOperations::takeBackStrayPlaceholder(const FileIdentity& placeholder,
                                                   const ParentDir& to) {
    const MadePlaceholder made = std::exchange(lastPlaceholder_, {});
    if (!made.folder || made.identity != placeholder ||
        made.folder->identity == to.folder->identity)
        return false;
    removeIfStill(made.folder->fd.get(), made.name, placeholder);
    return true;
}

FileResult PosixFileOperations::removeFile(const SidePath& file, const FileIdentity& only) {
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

std::unique_ptr<FileOperations> PosixFileOperations::filesForAnotherThread() {
    // Part of this run: its hidden files are the run's, which no cleaner of the run takes.
    enterRun();
    auto files = std::make_unique<PosixFileOperations>();
    files->running_ = true;
    files->cleanedFolders_ = cleanedFolders_;
    return files;
}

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

int PosixFileOperations::syncFileSystem(int fd) {
    return ::syncfs(fd);
}

// A killed run's temporary files lie where it wrote, so a run looks for them where it writes,
// once per folder: not at every write (a folder of many files would be listed per file), and
// not where it only reads.
void PosixFileOperations::enterRun() {
    if (running_) return;
    posix_steps::startNewRun();
    running_ = true;
}

void PosixFileOperations::cleanOnce(ParentDir& parent) {
    // Every hidden name of a run is made in a folder just cleaned: the run begins here.
    enterRun();
    if (parent.folder->cleaned) return;
    parent.folder->cleaned = true;
    // Its entry among the open folders may have been dropped and made again since.
    const FileIdentity& folder = parent.folder->identity;
    {
        const std::lock_guard lock(cleanedFolders_->mutex);
        if (!cleanedFolders_->folders.insert({folder.device, folder.inode}).second) return;
    }
    if (removeLeftoverTemporaries(parent.fd()) > 0) noteChange(parent, {});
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
