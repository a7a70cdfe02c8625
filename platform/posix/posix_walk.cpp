// Walking below a root without following a link, and telling whether a file is still the one
// the drop read.

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QList>
#include <cerrno>

#include "platform/posix/large_files.h"
#include "platform/posix/posix_file_steps.h"
#include "platform/posix/system_calls.h"

namespace kestrama {

namespace {

using namespace posix_steps;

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

}  // namespace posix_steps

}  // namespace kestrama
