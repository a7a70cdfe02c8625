#include "platform/posix_file_operations.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QList>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>

#include <vector>

#include "platform/large_files.h"
#include "platform/openat2_call.h"

namespace kestrama {

// --- UniqueFd ---

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

constexpr size_t kChunkSize = 256 * 1024;

FileResult failure(int code, const QByteArray& path) {
    return FileResult::failure(code, path);
}

FileIdentity identityOf(const struct stat& info) {
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

bool isPlainComponent(const QByteArray& component) {
    return !component.isEmpty() && component != "." && component != ".." &&
           !component.contains('\0');
}

// The folder that holds a path's last entry, and that entry's name.
struct ParentDir {
    UniqueFd fd;
    QByteArray name;
};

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

// Walks from the root to the folder of the path's last entry. The root itself may be a
// link (a dropped folder that is one is followed); below it no link is followed, so that
// nothing inside a tree can steer an operation outside it. Names like ".." are refused.
FileResult openParent(const SidePath& path, ParentDir& parent) {
    const QByteArray full = path.full();
    if (!path.root.startsWith('/'))
        return failure(EINVAL, full);  // root not set: never use the cwd
    const QList<QByteArray> components = path.relative.split('/');
    for (const QByteArray& component : components)
        if (!isPlainComponent(component)) return failure(EINVAL, full);

    UniqueFd dir(::open(path.root.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir.isOpen()) return failure(errno, path.root);
    if (components.size() > 1) {
        const QByteArray folder = path.relative.left(path.relative.lastIndexOf('/'));
        UniqueFd opened(openBeneath(dir.get(), folder));
        if (opened.isOpen()) {
            parent.fd = std::move(opened);
            parent.name = components.last();
            return FileResult::success();
        }
        if (errno != ENOSYS && errno != EPERM) return failure(errno, path.root + folder);
    }
    QByteArray walked = path.root;
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        walked += components[i];
        UniqueFd next(::openat(dir.get(), components[i].constData(),
                               O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.isOpen()) return failure(errno, walked);
        // With O_PATH a link opens as itself instead of failing: refuse it here.
        struct stat info {};
        if (::fstat(next.get(), &info) != 0) return failure(errno, walked);
        if (!S_ISDIR(info.st_mode)) return failure(ENOTDIR, walked);
        dir = std::move(next);
        walked += '/';
    }
    parent.fd = std::move(dir);
    parent.name = components.last();
    return FileResult::success();
}

// Opens the source for reading. Its kind is checked before the open, since opening a
// FIFO or a device can block or have effects of its own.
FileResult openSource(const SidePath& source, UniqueFd& fd, struct stat& info) {
    ParentDir from;
    if (FileResult opened = openParent(source, from); !opened.ok()) return opened;
    const QByteArray path = source.full();
    if (::fstatat(from.fd.get(), from.name.constData(), &info, 0) != 0) return failure(errno, path);
    if (!S_ISREG(info.st_mode)) return failure(S_ISDIR(info.st_mode) ? EISDIR : EINVAL, path);
    fd.reset(::openat(from.fd.get(), from.name.constData(),
                      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.isOpen()) return failure(errno, path);
    if (::fstat(fd.get(), &info) != 0) return failure(errno, path);
    if (!S_ISREG(info.st_mode)) return failure(EINVAL, path);  // swapped since the check
    return FileResult::success();
}

// Whether the copy may replace what stands at the target, by the caller's rule.
FileResult checkExistingTarget(const struct stat& target, ExistingTarget existing,
                               const FileIdentity& placeholder, const QByteArray& path) {
    switch (existing) {
        case ExistingTarget::Refuse:
            return failure(EEXIST, path);
        case ExistingTarget::ReplacePlaceholder:
            if (identityOf(target) != placeholder) return failure(EEXIST, path);
            return FileResult::success();
        case ExistingTarget::Replace:
            if (S_ISDIR(target.st_mode)) return failure(EISDIR, path);
            return FileResult::success();
    }
    return failure(EINVAL, path);
}

// Moves the finished temporary file to its name. Without `replace`, an entry that has
// appeared there meanwhile stays: the rename fails instead.
FileResult publish(int dirFd, const QByteArray& temporary, const QByteArray& name, bool replace,
                   const QByteArray& path) {
    if (replace) {
        if (::renameat(dirFd, temporary.constData(), dirFd, name.constData()) == 0)
            return FileResult::success();
        return failure(errno, path);
    }
    if (::renameat2(dirFd, temporary.constData(), dirFd, name.constData(), RENAME_NOREPLACE) == 0)
        return FileResult::success();
    if (errno != EINVAL && errno != ENOSYS) return failure(errno, path);
    // The file system cannot rename without replacing; a hard link fails just as surely.
    if (::linkat(dirFd, temporary.constData(), dirFd, name.constData(), 0) == 0) {
        ::unlinkat(dirFd, temporary.constData(), 0);
        return FileResult::success();
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return failure(errno, path);
    // Neither is supported: check, then rename.
    struct stat info {};
    if (::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return failure(EEXIST, path);
    if (::renameat(dirFd, temporary.constData(), dirFd, name.constData()) == 0)
        return FileResult::success();
    return failure(errno, path);
}

}  // namespace

// --- PosixFileOperations ---

FileResult PosixFileOperations::createDirectory(const SidePath& directory) {
    ParentDir parent;
    if (FileResult opened = openParent(directory, parent); !opened.ok()) return opened;
    if (::mkdirat(parent.fd.get(), parent.name.constData(), 0777) != 0)
        return failure(errno, directory.full());
    noteChange(parent.fd.get());
    return FileResult::success();
}

FileResult PosixFileOperations::createEmptyFile(const SidePath& file, FileIdentity& created) {
    created = {};
    ParentDir parent;
    if (FileResult opened = openParent(file, parent); !opened.ok()) return opened;
    const UniqueFd fd(::openat(
        parent.fd.get(), parent.name.constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd.isOpen()) return failure(errno, file.full());
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0) created = identityOf(info);
    noteChange(parent.fd.get());
    return FileResult::success();
}

FileResult PosixFileOperations::copyFile(const SidePath& source, const SidePath& target,
                                         ExistingTarget existing, const FileIdentity& placeholder) {
    UniqueFd input;
    struct stat sourceInfo {};
    if (FileResult opened = openSource(source, input, sourceInfo); !opened.ok()) return opened;
    ParentDir to;
    if (FileResult opened = openParent(target, to); !opened.ok()) return opened;
    const QByteArray targetPath = target.full();

    struct stat targetInfo {};
    const bool targetExists =
        ::fstatat(to.fd.get(), to.name.constData(), &targetInfo, AT_SYMLINK_NOFOLLOW) == 0;
    if (!targetExists && errno != ENOENT) return failure(errno, targetPath);
    if (targetExists) {
        // The same file on both sides (one folder dropped twice, a hard link): nothing to do.
        if (identityOf(targetInfo) == identityOf(sourceInfo)) return FileResult::success();
        if (FileResult allowed = checkExistingTarget(targetInfo, existing, placeholder, targetPath);
            !allowed.ok())
            return allowed;
    }
    if (targetExists && existing == ExistingTarget::ReplacePlaceholder) {
        FileResult filled = fillPlaceholder(input.get(), sourceInfo, to.fd.get(), to.name,
                                            placeholder, source.full(), targetPath);
        if (filled.ok()) noteChange(to.fd.get());
        return filled;
    }

    QByteArray temporary;
    FileResult result = writeTemporaryCopy(input.get(), sourceInfo, to.fd.get(), source.full(),
                                           targetPath, temporary);
    if (result.ok()) {
        const bool replace = existing == ExistingTarget::Replace || targetExists;
        result = publish(to.fd.get(), temporary, to.name, replace, targetPath);
    }
    if (!result.ok()) {
        if (!temporary.isEmpty()) ::unlinkat(to.fd.get(), temporary.constData(), 0);
        return result;
    }
    noteChange(to.fd.get());
    return result;
}

FileResult PosixFileOperations::removeFile(const SidePath& file, const FileIdentity& only) {
    ParentDir parent;
    if (FileResult opened = openParent(file, parent); !opened.ok()) return opened;
    const QByteArray path = file.full();
    if (only.isValid()) {
        struct stat info {};
        if (::fstatat(parent.fd.get(), parent.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return failure(errno, path);
        if (identityOf(info) != only) return failure(EEXIST, path);
    }
    // Without AT_REMOVEDIR a directory is refused (EISDIR) and a link is removed itself.
    if (::unlinkat(parent.fd.get(), parent.name.constData(), 0) != 0) return failure(errno, path);
    noteChange(parent.fd.get());
    return FileResult::success();
}

FileResult PosixFileOperations::syncChangedFileSystems() {
    FileResult result;
    for (auto& [device, fd] : changedFileSystems_) {
        if (::syncfs(fd.get()) != 0 && result.ok()) result = failure(errno, {});
    }
    changedFileSystems_.clear();
    return result;
}

ssize_t PosixFileOperations::writeChunk(int fd, const char* data, size_t size) {
    return ::write(fd, data, size);
}

// Writes the copy into a new dot-file beside the target (created exclusively, so that a
// stale one is never reused) and gives it the source's permission bits and time.
// `temporary` names the file once it exists, so that the caller can remove it.
FileResult PosixFileOperations::writeTemporaryCopy(int sourceFd, const struct stat& source,
                                                   int directoryFd, const QByteArray& sourcePath,
                                                   const QByteArray& targetPath,
                                                   QByteArray& temporary) {
    UniqueFd output;
    for (int attempt = 0; attempt < 100 && !output.isOpen(); ++attempt) {
        const QByteArray name = ".kestrama-" +
                                QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                                ".tmp";
        output.reset(::openat(directoryFd, name.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (output.isOpen())
            temporary = name;
        else if (errno != EEXIST)
            return failure(errno, targetPath);
    }
    if (!output.isOpen()) return failure(EEXIST, targetPath);
    return finishCopy(sourceFd, source, std::move(output), sourcePath, targetPath);
}

// The empty file made for this very copy holds nothing yet: it is filled in place. A
// temporary file renamed over it would free an inode per copied file, and ext4 without a
// journal passes over recently freed inodes at every later allocation in their group, so a
// large copy into a new folder would slow down quadratically.
FileResult PosixFileOperations::fillPlaceholder(int sourceFd, const struct stat& source,
                                                int directoryFd, const QByteArray& name,
                                                const FileIdentity& placeholder,
                                                const QByteArray& sourcePath,
                                                const QByteArray& targetPath) {
    UniqueFd output(::openat(directoryFd, name.constData(),
                             O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!output.isOpen()) return failure(errno, targetPath);
    struct stat info {};
    if (::fstat(output.get(), &info) != 0) return failure(errno, targetPath);
    // Swapped for another file since it was checked: that one stays as it is.
    if (!S_ISREG(info.st_mode) || identityOf(info) != placeholder)
        return failure(EEXIST, targetPath);
    if (info.st_size != 0 && ::ftruncate(output.get(), 0) != 0) return failure(errno, targetPath);
    return finishCopy(sourceFd, source, std::move(output), sourcePath, targetPath);
}

// Writes the data, then the source's permission bits and modification time, and closes.
FileResult PosixFileOperations::finishCopy(int sourceFd, const struct stat& source, UniqueFd output,
                                           const QByteArray& sourcePath,
                                           const QByteArray& targetPath) {
    FileResult result = copyContents(sourceFd, output.get(), sourcePath, targetPath);
    if (result.ok() && ::fchmod(output.get(), source.st_mode & 0777) != 0)
        result = failure(errno, targetPath);
    const struct timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
    if (result.ok() && ::futimens(output.get(), times) != 0) result = failure(errno, targetPath);
    // A deferred write error (a full disk over the network) shows only at close.
    if (::close(output.release()) != 0 && result.ok()) result = failure(errno, targetPath);
    return result;
}

FileResult PosixFileOperations::copyContents(int sourceFd, int targetFd,
                                             const QByteArray& sourcePath,
                                             const QByteArray& targetPath) {
    std::vector<char> buffer(kChunkSize);
    for (;;) {
        const ssize_t got = ::read(sourceFd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failure(errno, sourcePath);
        if (got == 0) return FileResult::success();
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = writeChunk(targetFd, buffer.data() + done, size_t(got - done));
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) return failure(errno, targetPath);
            if (written == 0) return failure(ENOSPC, targetPath);
            done += written;
        }
    }
}

void PosixFileOperations::noteChange(int directoryFd) {
    struct stat info {};
    if (::fstat(directoryFd, &info) != 0 || changedFileSystems_.count(info.st_dev)) return;
    // syncfs needs a descriptor opened for reading; one that cannot be opened is not flushed.
    UniqueFd readable(::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.isOpen()) changedFileSystems_.emplace(info.st_dev, std::move(readable));
}

}  // namespace kestrama
